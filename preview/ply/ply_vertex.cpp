/*
 * Maps property names to vertex roles and turns one vertex's values into a cloud point. A role's
 * number indexes the name table, the layout's types and the values alike, so all three must keep
 * the enum's order.
 */
#include "preview/ply/ply_vertex.h"

#include <cmath>

namespace {

const char* const kRoleNames[kVertexRoleCount] = {"x", "y", "z", "red", "green", "blue"};

unsigned char colourByte(const ScalarType& type, double value) {
  // A floating 0.5 becomes 127.5 and rounds to 128, while an integer 300 is not scaled and is cut
  // to 255.
  if (!type.integer) value *= 255.0;
  if (!(value > 0.0)) return 0;  // NaN too
  if (value >= 255.0) return 255;
  return static_cast<unsigned char>(std::lround(value));
}

}  // namespace

VertexRole vertexRoleOf(std::string_view name) {
  for (size_t role = 0; role < kVertexRoleCount; ++role)
    if (name == kRoleNames[role]) return static_cast<VertexRole>(role);
  if (name == "diffuse_red") return VertexRole::kRed;
  if (name == "diffuse_green") return VertexRole::kGreen;
  if (name == "diffuse_blue") return VertexRole::kBlue;
  return VertexRole::kNone;
}

const char* vertexRoleName(VertexRole role) {
  return role == VertexRole::kNone ? "" : kRoleNames[static_cast<size_t>(role)];
}

PlyFault addCloudPoint(const VertexLayout& layout, const VertexValues& vertex,
                       std::vector<CloudPoint>* points, std::string* coordinate) {
  const double* v = vertex.values;
  for (VertexRole role : {VertexRole::kX, VertexRole::kY, VertexRole::kZ}) {
    // All three coordinates are checked before anything is appended, so a refused vertex leaves
    // the points as they were.
    if (!std::isfinite(v[static_cast<size_t>(role)])) {
      *coordinate = vertexRoleName(role);
      return PlyFault::kNotFinite;
    }
  }
  CloudPoint point;
  point.x = v[static_cast<size_t>(VertexRole::kX)];
  point.y = v[static_cast<size_t>(VertexRole::kY)];
  point.z = v[static_cast<size_t>(VertexRole::kZ)];
  if (layout.has(VertexRole::kRed) && layout.has(VertexRole::kGreen) &&
      layout.has(VertexRole::kBlue)) {
    // This dereferences the role's type, which is null for an absent role, so it may run only once
    // all three channels are known to be there.
    const auto channel = [&](VertexRole role) {
      const size_t i = static_cast<size_t>(role);
      return colourByte(*layout.types[i], v[i]);
    };
    point.red = channel(VertexRole::kRed);
    point.green = channel(VertexRole::kGreen);
    point.blue = channel(VertexRole::kBlue);
  } else {
    point.red = point.green = point.blue = 255;
  }
  points->push_back(point);
  return PlyFault::kNone;
}
