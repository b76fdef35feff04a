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

// Where the object's edge lies beside a lit sample: the heights (z, growing
// downwards) of the laser plane's points half an examined row above and below
// it, at its column. A real camera's rows meet the plane at heights that
// depend on the depth, so the edge of a wall is found at the wall's own.
struct RowEdges {
  float above = 0, below = 0;
};

// A scan's samples: frame after frame, each `rows` examined rows, top first.
struct ScanSamples {
  int frames = 0;
  int rows = 0;
  double columnLength = 0;         // the length one picture column covers at the axis; 0: unknown
  std::vector<RowSample> samples;  // frames x rows
  // The height one examined row covers at the axis; 0: the rows' heights are
  // linear in the row and the same in every frame (the program's model), so
  // they are read off the samples of frame 0.
  double rowLength = 0;
  // One per sample when rowLength is given (the camera model's placement),
  // else none: the edges' heights, read off the lit samples' rows.
  std::vector<RowEdges> edges;
  size_t indexOf(int frame, int row) const {
    return static_cast<size_t>(frame) * static_cast<size_t>(rows) + static_cast<size_t>(row);
  }
  const RowSample& at(int frame, int row) const { return samples[indexOf(frame, row)]; }
  const RowEdges& edgesAt(int frame, int row) const { return edges[indexOf(frame, row)]; }
};

#endif  // QUORVELLINTAX_TOOLS_MESH_ROW_SAMPLE_H_
