// The mesh of a scan's samples: the grid of averaged lit points, its
// triangles without depth jumps, closed into a watertight solid, then turned
// upright: a half turn about the x axis (y and z change sign, so the model is
// the program's cloud standing up, not its mirror image) and lifted so that
// the lowest point of its grid is on z = 0.
#ifndef QUORVELLINTAX_TOOLS_MESH_SCAN_MESH_H_
#define QUORVELLINTAX_TOOLS_MESH_SCAN_MESH_H_

#include <string>

#include "mesh/row_sample.h"
#include "mesh/triangle_mesh.h"
#include "mesh/watertight.h"
#include "scan/scan_settings.h"

struct MeshReport {
  size_t litSamples = 0;
  size_t gridVertices = 0;  // windows that count
  size_t gridTriangles = 0;
  ClosingReport closing;
};

// False, with the reason in *error, when the samples give no mesh: no row
// saw the laser, fewer than 3 frame groups, or a surface that cannot be
// closed.
bool meshFromSamples(const ScanSamples& scan, const ScanSettings& settings, TriangleMesh* mesh,
                     MeshReport* report, std::string* error);

#endif  // QUORVELLINTAX_TOOLS_MESH_SCAN_MESH_H_
