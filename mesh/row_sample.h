// What the mesh takes from one examined row of one frame: whether the row saw
// the laser, the point the stripe gives there (the program's coordinates,
// z growing downwards) and the colour image's channels at it.
#ifndef QUORVELLINTAX_TOOLS_MESH_ROW_SAMPLE_H_
#define QUORVELLINTAX_TOOLS_MESH_ROW_SAMPLE_H_

#include <cstddef>
#include <vector>

struct RowSample {
  bool lit = false;
  float x = 0, y = 0, z = 0;           // CAMERA_DISTANCE's unit; z grows downwards
  float red = 0, green = 0, blue = 0;  // 0 .. 255
};

// A scan's samples: frame after frame, each `rows` examined rows, top first.
struct ScanSamples {
  int frames = 0;
  int rows = 0;
  double columnLength = 0;         // the length one picture column covers at the axis; 0: unknown
  std::vector<RowSample> samples;  // frames x rows
  const RowSample& at(int frame, int row) const {
    return samples[static_cast<size_t>(frame) * static_cast<size_t>(rows) +
                   static_cast<size_t>(row)];
  }
};

#endif  // QUORVELLINTAX_TOOLS_MESH_ROW_SAMPLE_H_
