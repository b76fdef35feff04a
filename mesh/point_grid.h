// The scan's points as a grid: one column per group of HORIZ_AVG frames
// (round the full turn, the last column next to the first) and one row per
// group of VERT_AVG examined rows, each vertex the mean of the lit samples of
// its window, the same windows as the program's cloud. A window counts when
// at least half of its samples saw the laser; the others leave a gap.
#ifndef QUORVELLINTAX_TOOLS_MESH_POINT_GRID_H_
#define QUORVELLINTAX_TOOLS_MESH_POINT_GRID_H_

#include <cstddef>
#include <vector>

#include "mesh/row_sample.h"
#include "scan/scan_settings.h"

struct GridVertex {
  bool valid = false;
  double x = 0, y = 0, z = 0;  // the program's coordinates, z growing downwards
  double rho = 0;              // signed distance from the axis along the laser line
  float red = 0, green = 0, blue = 0;
  bool between = false;  // placed between the windows' points by the finer grid
};

struct PointGrid {
  int columns = 0;      // frame groups, round the turn
  int rows = 0;         // row groups, top first
  double rowStep = 0;   // height between neighbouring grid rows
  double turnStep = 0;  // angle between neighbouring grid columns, radians
  // The turn from the last column back to the first, in turn steps: more
  // than 1 when the frames left over after the last whole group (which
  // make no column) lie between them.
  double seamStep = 1;
  std::vector<GridVertex> vertices;  // column after column

  size_t index(int column, int row) const {
    return static_cast<size_t>(column) * static_cast<size_t>(rows) + static_cast<size_t>(row);
  }
  const GridVertex& at(int column, int row) const { return vertices[index(column, row)]; }
  // The turn from column g to the next one round the turn, in turn steps.
  double stepAfter(int column) const { return column == columns - 1 ? seamStep : 1; }
};

// The grid of a scan for its windows (HORIZ_AVG x VERT_AVG); frames of the
// incomplete group at the end and rows below the last whole window are left
// out, as the program leaves them.
PointGrid makePointGrid(const ScanSamples& scan, const ScanSettings& settings);

#endif  // QUORVELLINTAX_TOOLS_MESH_POINT_GRID_H_
