// The faces of a mesh in a PLY file: the face element's list of corner
// indices (vertex_indices or vertex_index), each polygon split into a fan of
// triangles from its first corner. Polygons of fewer than three corners are
// passed over.
#ifndef QUORVELLINTAX_TOOLS_PLY_PLY_FACE_H_
#define QUORVELLINTAX_TOOLS_PLY_PLY_FACE_H_

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "preview/ply/ply_fault.h"

// Appends the triangles of the polygon with these corners to *triangles.
// kBadFaceCorner, with the corner in *word and nothing appended, when a
// corner is not a whole number from 0 to vertexCount - 1.
PlyFault addFace(const std::vector<double>& corners, size_t vertexCount,
                 std::vector<std::array<size_t, 3>>* triangles, std::string* word);

#endif  // QUORVELLINTAX_TOOLS_PLY_PLY_FACE_H_
