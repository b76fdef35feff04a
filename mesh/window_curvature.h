// A window's mean lies off a curved surface: the mean of points spread
// along a curve falls inside its bend, by half the curve's second
// derivative times the spread's variance. For windows of H frames a turn
// step apart (and of V rows), whose neighbours in the grid are H steps (V
// rows) away, that is (H^2 - 1) / (24 H^2) times the grid's second
// difference P[g - 1] - 2 P[g] + P[g + 1] across the turn (and the like
// along the rows; across the seam, where the frames left over after the
// last window make one step longer, the second difference for uneven steps).
// The correction takes it back out where the grid bends
// smoothly: for each vertex whose two neighbours on each hand in that
// direction are valid and joined without a jump, and where the grid turns
// alike at it and at its neighbours (not at a corner, which the finer grid
// sees to, nor beside one). On a flat side the second difference lies along
// the side, so a vertex there stays on it.
#ifndef QUORVELLINTAX_TOOLS_MESH_WINDOW_CURVATURE_H_
#define QUORVELLINTAX_TOOLS_MESH_WINDOW_CURVATURE_H_

#include "mesh/point_grid.h"
#include "scan/scan_settings.h"

// Corrects the vertices of `grid`, made with the windows of `settings`.
void undoWindowCurvature(const ScanSettings& settings, PointGrid* grid);

#endif  // QUORVELLINTAX_TOOLS_MESH_WINDOW_CURVATURE_H_
