// Which neighbouring grid vertices are joined (both valid, no depth jump
// between them: isJump) and the angle the grid turns by at each vertex
// joined on both hands, across the turn (to the next column, round the
// seam) or along the columns (to the next row), taken once for the whole
// grid: the curvature's, the corners' and the finer grid's steps look them
// up instead of taking them again for every vertex that looks that far.
#ifndef QUORVELLINTAX_TOOLS_MESH_GRID_LINKS_H_
#define QUORVELLINTAX_TOOLS_MESH_GRID_LINKS_H_

#include <vector>

#include "mesh/point_grid.h"

struct GridLinks {
  bool acrossTurn = true;  // links to the next column; else to the next row
  int columns = 0, rows = 0;
  std::vector<char> joined;   // by grid index: joined to the next vertex
  std::vector<double> turns;  // by grid index: turn() at a vertex joined on both hands, else -1

  // The vertex `steps` from (column, row) in direction dir (-1 or +1); for
  // links along the columns, false when it is beyond the first or last
  // row.
  bool step(int column, int row, int dir, int steps, int* toColumn, int* toRow) const;
  // Whether the vertices from (column, row) `steps` in direction dir are
  // all joined, each to the next: linked (the neighbour reached in *column,
  // *row).
  bool linked(int column, int row, int dir, int steps, int* toColumn, int* toRow) const;
  double turnAt(int column, int row) const { return turns[index(column, row)]; }

  size_t index(int column, int row) const {
    return static_cast<size_t>(column) * static_cast<size_t>(rows) + static_cast<size_t>(row);
  }
};

// The links of `grid` to the next column (isJump across one column) or to
// the next row (isJump along one row), on the workers.
GridLinks acrossLinks(const PointGrid& grid);
GridLinks alongLinks(const PointGrid& grid);

#endif  // QUORVELLINTAX_TOOLS_MESH_GRID_LINKS_H_
