// From a surface with borders to a closed one, with CGAL's Polygon Mesh
// Processing: the largest connected piece is kept, every hole (the small
// gaps and the open top and bottom alike) is closed by a triangulation of its
// border, self-intersections are cut out and closed again, and the faces are
// turned to point out of the solid. The result is watertight: closed,
// 2-manifold, consistently oriented outward, without self-intersections.
// Adds no vertices, so every vertex keeps the colour it came with.
#ifndef QUORVELLINTAX_TOOLS_MESH_WATERTIGHT_H_
#define QUORVELLINTAX_TOOLS_MESH_WATERTIGHT_H_

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "mesh/triangle_mesh.h"

struct SurfaceInput {
  std::vector<MeshVertex> vertices;              // positions and colours; normals are computed
  std::vector<std::array<size_t, 3>> triangles;  // consistently oriented, either way
};

struct ClosingReport {
  size_t droppedFaces = 0;  // faces outside the largest piece, or cut out
  size_t filledHoles = 0;   // holes closed, the top and bottom among them
  size_t repairRounds = 0;  // rounds of cutting out and closing again
};

// The closed mesh of `input`, with unit vertex normals from its faces. False,
// with a reason in *error, when no closed mesh without self-intersections
// comes of it.
bool closeSurface(const SurfaceInput& input, TriangleMesh* mesh, ClosingReport* report,
                  std::string* error);

#endif  // QUORVELLINTAX_TOOLS_MESH_WATERTIGHT_H_
