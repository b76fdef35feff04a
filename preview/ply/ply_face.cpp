/*
 * Checks a face's size, the room left for triangles and every corner before the first push, so a
 * refused face leaves the triangle list unchanged.
 */
#include "preview/ply/ply_face.h"

#include <cmath>
#include <cstdio>

PlyError addFace(const std::vector<double>& corners, size_t vertexCount, const PlyLimits& limits,
                 std::vector<std::array<size_t, 3>>* triangles, const std::string& property) {
  PlyError error;
  error.property = property;
  if (corners.size() > limits.faceCorners) {
    error.fault = PlyFault::kTooManyCorners;
    error.limit = limits.faceCorners;
    return error;
  }
  const size_t added = corners.size() > 2 ? corners.size() - 2 : 0;
  // Subtracting on the limit's side cannot wrap, since the first test ensures added fits. With a
  // limit of 10 and 9 held, a quad adds 2, and 9 > 8 refuses it.
  if (added > limits.triangles || triangles->size() > limits.triangles - added) {
    error.fault = PlyFault::kTooManyTriangles;
    error.limit = limits.triangles;
    return error;
  }
  for (double corner : corners) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too; the
    // casts below rely on this.
    if (!(corner >= 0 && corner < static_cast<double>(vertexCount)) ||
        corner != std::floor(corner)) {
      char text[32];
      std::snprintf(text, sizeof text, "%.17g", corner);
      error.fault = PlyFault::kBadFaceCorner;
      error.word = text;
      return error;
    }
  }
  for (size_t i = 2; i < corners.size(); ++i) {
    triangles->push_back({static_cast<size_t>(corners[0]), static_cast<size_t>(corners[i - 1]),
                          static_cast<size_t>(corners[i])});
  }
  return error;
}
