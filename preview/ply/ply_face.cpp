#include "preview/ply/ply_face.h"

#include <cmath>
#include <cstdio>

PlyFault addFace(const std::vector<double>& corners, size_t vertexCount,
                 std::vector<std::array<size_t, 3>>* triangles, std::string* word) {
  for (double corner : corners) {
    if (!(corner >= 0 && corner < static_cast<double>(vertexCount)) ||
        corner != std::floor(corner)) {
      char text[32];
      std::snprintf(text, sizeof text, "%.17g", corner);
      *word = text;
      return PlyFault::kBadFaceCorner;
    }
  }
  for (size_t i = 2; i < corners.size(); ++i) {
    triangles->push_back({static_cast<size_t>(corners[0]), static_cast<size_t>(corners[i - 1]),
                          static_cast<size_t>(corners[i])});
  }
  return PlyFault::kNone;
}
