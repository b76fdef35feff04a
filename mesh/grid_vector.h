// Positions of grid vertices as vectors, for the steps that look at how a
// row or a column of the grid bends: differences, scaling, the dot product
// and the angle the grid turns by at a vertex. Double steps in the order
// written, the same on every target.
#ifndef QUORVELLINTAX_TOOLS_MESH_GRID_VECTOR_H_
#define QUORVELLINTAX_TOOLS_MESH_GRID_VECTOR_H_

#include <algorithm>
#include <cmath>

#include "mesh/point_grid.h"

struct Vec {
  double x, y, z;
};
inline Vec operator-(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec operator+(const Vec& a, const Vec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec operator*(double s, const Vec& a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec positionOf(const GridVertex& v) { return {v.x, v.y, v.z}; }

// The angle between the directions a -> b and b -> c, radians; -1 when one
// of them is 0.
inline double turn(const Vec& a, const Vec& b, const Vec& c) {
  const Vec u = b - a, v = c - b;
  const double uu = dot(u, u), vv = dot(v, v);
  if (!(uu > 0) || !(vv > 0)) return -1;
  const double cosine = dot(u, v) / std::sqrt(uu * vv);
  return std::acos(std::max(-1.0, std::min(1.0, cosine)));
}

#endif  // QUORVELLINTAX_TOOLS_MESH_GRID_VECTOR_H_
