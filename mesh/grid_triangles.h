// The grid's surface: every vertex joined to its neighbours in frame and row
// (the last column to the first), each cell of four vertices split into two
// triangles along its shorter diagonal, a cell of three into one. A run of
// up to MAX_GAP_TURN of the turn's columns that saw neither of two rows (a
// part the camera did not see, behind a corner) is bridged by one cell from
// the columns on its two sides. An edge longer than JUMP_FACTOR times the
// spacing the grid has there (isJump) is a depth jump (a hidden part, an edge
// of the object, a stray point) and is not bridged; neither is a cell with
// such an edge. Where gaps leave two fans of
// triangles touching at one vertex, the smaller fans go, so every vertex is
// on one fan and the surface is a manifold with borders.
#ifndef QUORVELLINTAX_TOOLS_MESH_GRID_TRIANGLES_H_
#define QUORVELLINTAX_TOOLS_MESH_GRID_TRIANGLES_H_

#include <array>
#include <cstddef>
#include <vector>

#include "mesh/point_grid.h"

constexpr double JUMP_FACTOR = 6;
// The widest run of columns that saw neither of two neighbouring rows which
// is bridged, as a share of the turn.
constexpr double MAX_GAP_TURN = 1.0 / 6;

// A triangle of grid vertices (PointGrid::index), in the grid's own turning
// order: the same orientation for every triangle.
using GridTriangle = std::array<size_t, 3>;

// Whether the edge between grid vertices a and b, which are dColumns columns
// and dRows rows (0 or 1) apart, bridges a depth jump: longer than
// JUMP_FACTOR times the spacing, which is the row step along a column and
// the smaller |rho| times the turn step (at least the row step) across, per
// column.
bool isJump(const PointGrid& grid, const GridVertex& a, const GridVertex& b, int dColumns,
            int dRows);

std::vector<GridTriangle> gridTriangles(const PointGrid& grid);

// Removes from `triangles` every fan but the largest around each vertex
// where several fans meet, until each vertex has one.
void keepOneFanPerVertex(std::vector<GridTriangle>* triangles);

#endif  // QUORVELLINTAX_TOOLS_MESH_GRID_TRIANGLES_H_
