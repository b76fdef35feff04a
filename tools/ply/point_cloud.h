// A point cloud as the tools hold it: one record per vertex with its
// position (in the cloud's own unit) and its colour as 8-bit channels.
#ifndef QUORVELLINTAX_TOOLS_PLY_POINT_CLOUD_H_
#define QUORVELLINTAX_TOOLS_PLY_POINT_CLOUD_H_

#include <vector>

struct CloudPoint {
  double x = 0, y = 0, z = 0;
  unsigned char red = 0, green = 0, blue = 0;
};

struct PointCloud {
  std::vector<CloudPoint> points;
};

#endif  // QUORVELLINTAX_TOOLS_PLY_POINT_CLOUD_H_
