// The grid's top and bottom where the scan's walls end: a column whose wall
// stands up (within 45 degrees of the vertical) at its first or last grid
// vertex ends at the edge of the object, which lies between the last
// examined row that saw the laser and the first that did not. Its end vertex
// slides along the wall to half an examined row beyond the last lit row (the
// mean over the column's frames; where the scan gives its edges' heights, as
// a real camera's placement does, the mean of those, then the median of it
// and its neighbouring columns' within two examined rows), instead of staying at
// its window's mean, up to a window short of the edge. So the closing's flat top and bottom
// lie at the object's own.
#ifndef QUORVELLINTAX_TOOLS_MESH_GRID_ENDS_H_
#define QUORVELLINTAX_TOOLS_MESH_GRID_ENDS_H_

#include "mesh/point_grid.h"
#include "mesh/row_sample.h"
#include "scan/scan_settings.h"

// Moves the end vertices of `grid`, made of `scan` with `settings` by
// makePointGrid.
void moveEndsToEdges(const ScanSamples& scan, const ScanSettings& settings, PointGrid* grid);

#endif  // QUORVELLINTAX_TOOLS_MESH_GRID_ENDS_H_
