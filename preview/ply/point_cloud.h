// A point cloud as the tools hold it: one record per vertex with its
// position (in the cloud's own unit) and its colour as 8-bit channels, and
// the faces of a mesh, if the file has them, as triangles of vertex indices.
#ifndef QUORVELLINTAX_TOOLS_PLY_POINT_CLOUD_H_
#define QUORVELLINTAX_TOOLS_PLY_POINT_CLOUD_H_

#include <array>
#include <cstddef>
#include <vector>

struct CloudPoint {
  double x = 0, y = 0, z = 0;
  unsigned char red = 0, green = 0, blue = 0;
};

struct PointCloud {
  std::vector<CloudPoint> points;
  // The face element's polygons, each split into a fan of triangles from its
  // first corner; every index below points.size().
  std::vector<std::array<size_t, 3>> triangles;
};

#endif  // QUORVELLINTAX_TOOLS_PLY_POINT_CLOUD_H_
