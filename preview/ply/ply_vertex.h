// The vertex properties the tools use, found by name (x y z and the colour
// channels), and the cloud point one vertex's values make.
#ifndef QUORVELLINTAX_TOOLS_PLY_PLY_VERTEX_H_
#define QUORVELLINTAX_TOOLS_PLY_PLY_VERTEX_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "preview/ply/ply_fault.h"
#include "preview/ply/ply_scalar.h"
#include "preview/ply/point_cloud.h"

enum class VertexRole { kX, kY, kZ, kRed, kGreen, kBlue, kNone };
constexpr size_t kVertexRoleCount = 6;  // the roles before kNone

// The role of a vertex property of this name: x, y, z, red, green, blue, or
// diffuse_red, diffuse_green, diffuse_blue for the colours; else kNone.
VertexRole vertexRoleOf(std::string_view propertyName);

// The role's own name: "x", ..., "blue".
const char* vertexRoleName(VertexRole role);

// Which roles the vertex element has, with the type of each.
struct VertexLayout {
  const ScalarType* types[kVertexRoleCount] = {};  // null where the role is absent

  bool has(VertexRole role) const { return types[static_cast<size_t>(role)] != nullptr; }
};

// One vertex's values of the roles its element has, as the file holds them.
struct VertexValues {
  double values[kVertexRoleCount] = {};

  void set(VertexRole role, double value) {
    if (role != VertexRole::kNone) values[static_cast<size_t>(role)] = value;
  }
};

// Appends the point of one vertex to *points. Colours: integer channels are
// clamped to 0..255, floating ones are taken as 0..1 and scaled to 0..255;
// without all three channels the point is white. Returns kNotFinite, with
// the coordinate's name in *coordinate, when x, y or z is not a finite
// number, and appends nothing then.
PlyFault addCloudPoint(const VertexLayout& layout, const VertexValues& vertex,
                       std::vector<CloudPoint>* points, std::string* coordinate);

#endif  // QUORVELLINTAX_TOOLS_PLY_PLY_VERTEX_H_
