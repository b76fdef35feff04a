// A finer grid, across the turn and along the columns. First, in a grid of windows of several
// frames, a vertex where its row turns sharply while it hardly does at the
// vertices on either hand (a window across a corner of the object, whose
// mean cuts the corner) moves onto the corner, where the lines of the sides
// beyond it meet, unless that is near one of them. Then factor - 1 vertices
// between each two neighbouring grid vertices P1, P2 of a row (no depth
// jump between them), so that the faces follow the surface between the
// columns instead of cutting it along the chord. By what the row does around the two, the new
// vertices lie
// - where it is smooth (it turns alike at both ends): on the Catmull-Rom
//   curve of P0, P1, P2, P3 (in the middle (9 (P1 + P2) - P0 - P3) / 16),
//   which follows a circle of the turn to fourth order (across the seam,
//   where the last step is longer, its form for uneven steps);
// - where it is straight (it turns at one end much less than at the other:
//   a flat side ending at a corner), or with fewer than four neighbours in
//   the row: on the chord;
// - at a corner between the two (the row turns sharply at both, and hardly
//   at their outer neighbours): one on the corner, where the lines of the
//   two sides meet, when that is near and not close to either, and the
//   others on those sides.
#ifndef QUORVELLINTAX_TOOLS_MESH_GRID_REFINE_H_
#define QUORVELLINTAX_TOOLS_MESH_GRID_REFINE_H_

#include <vector>

#include "mesh/grid_triangles.h"
#include "mesh/point_grid.h"

// The factor that brings the chord of the finer grid's turn step within
// SAG_COLUMNS of columnLength (the length one picture column covers) of the
// arc at the grid's largest distance from the axis, at most MAX_FACTOR; 1
// for an unknown length (0).
constexpr double SAG_COLUMNS = 0.02;
constexpr int MAX_FACTOR = 8;
int refinementFactor(const PointGrid& grid, double columnLength);

// The grid of factor times the columns (factor at least 1): column factor
// g is column g of `grid`, those up to factor (g + 1) lie between columns g
// and g + 1. Lone corner vertices move onto their corners when `sharpen` is
// set (windows of more than one frame; a single frame's point is a sample
// of the surface and stays).
PointGrid refineAcross(const PointGrid& grid, int factor, bool sharpen);

// The factor that brings the chords between neighbouring rows, where the
// columns bend smoothly, within SAG_COLUMNS of columnLength of the curve
// they cut (the sag of a chord is an eighth of the second difference of the
// rows' vertices across the column; each row's the median over its
// columns), at most
// MAX_FACTOR; 1 for an unknown length (0).
int refinementFactorAlong(const PointGrid& grid, double columnLength);

// The grid of factor times the rows between its first and last (factor at
// least 1) and its triangles (gridTriangles of `grid`): row factor k is row
// k of `grid`, those up to factor (k + 1) lie between rows k and k + 1 of
// each column that bends smoothly through them and a row beyond each (all
// four joined without a jump), on its Catmull-Rom curve; elsewhere there
// are none, since they would lie on the chord, where the faces are anyway.
// A cell of four corners with both its column edges split becomes `factor`
// cells, each split along its shorter diagonal; any other triangle becomes
// a fan from its corner off the split column edge.
void refineAlong(const PointGrid& grid, const std::vector<GridTriangle>& triangles, int factor,
                 PointGrid* fine, std::vector<GridTriangle>* fineTriangles);

#endif  // QUORVELLINTAX_TOOLS_MESH_GRID_REFINE_H_
