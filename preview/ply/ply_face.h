// The faces of a mesh in a PLY file: the face element's list of corner
// indices (vertex_indices or vertex_index), each polygon split into a fan of
// triangles from its first corner. Polygons of fewer than three corners are
// passed over; the corners of a face and the triangles in all are limited.
#ifndef QUORVELLINTAX_TOOLS_PLY_PLY_FACE_H_
#define QUORVELLINTAX_TOOLS_PLY_PLY_FACE_H_

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "preview/ply/ply_fault.h"
#include "preview/ply/ply_limits.h"

// Appends the triangles of the polygon with these corners (the list
// `property`) to *triangles. With nothing appended: kBadFaceCorner, with the
// corner in the error's word, when a corner is not a whole number from 0 to
// vertexCount - 1; kTooManyCorners or kTooManyTriangles past the limits.
PlyError addFace(const std::vector<double>& corners, size_t vertexCount, const PlyLimits& limits,
                 std::vector<std::array<size_t, 3>>* triangles, const std::string& property);

#endif  // QUORVELLINTAX_TOOLS_PLY_PLY_FACE_H_
