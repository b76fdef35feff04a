#include "mesh/vertex_normal.h"

#include <CGAL/Polygon_mesh_processing/compute_normal.h>

#include <algorithm>
#include <cmath>

namespace PMP = CGAL::Polygon_mesh_processing;

namespace {

using Vector = ClosingVector;

// Kernel steps written out as the kernel takes them, in the same order.
double dot(const Vector& a, const Vector& b) {
  return a.x() * b.x() + a.y() * b.y() + a.z() * b.z();
}
bool isNull(const Vector& a) { return a.x() == 0 && a.y() == 0 && a.z() == 0; }
bool same(const Vector& a, const Vector& b) {
  return b.x() == a.x() && b.y() == a.y() && b.z() == a.z();
}

// Whether the circle round bisector nb of normals i and j (nb . n_i =
// spBi) holds every other face normal: none sees nb clearly less than
// they do (CGAL's does_enclose_other_normals with its tolerance).
bool enclosesOthers(size_t i, size_t j, const Vector& nb, double spBi, const Vector* normals,
                    size_t count) {
  const double length = std::sqrt(dot(nb, nb));
  for (size_t l = 0; l < count; ++l) {
    if (l == i || l == j || isNull(normals[l])) continue;
    const double bound = length * 0.00017453292431333;
    const double spBl = dot(nb, normals[l]);
    if (std::fabs(spBi - spBl) <= bound) continue;
    if (spBl < spBi) return false;
  }
  return true;
}

}  // namespace

ClosingVector vertexNormal(ClosingMesh::Vertex_index v, const ClosingMesh& mesh,
                           const FaceNormals& faceNormals) {
  const auto cgal = [&]() {
    return PMP::compute_vertex_normal(v, mesh, CGAL::parameters::face_normal_map(faceNormals));
  };
  const auto h = mesh.halfedge(v);
  if (h == ClosingMesh::null_halfedge()) return cgal();
  // The faces' normals in the order CGAL goes round the vertex.
  Vector normals[MAX_FAN_FACES];
  size_t count = 0;
  for (ClosingMesh::Face_index f : CGAL::faces_around_target(h, mesh)) {
    if (f == ClosingMesh::null_face()) continue;
    if (count == MAX_FAN_FACES) return cgal();
    normals[count++] = faceNormals[f];
  }
  if (count < 2) return cgal();
  // The most visible bisector of two normals, the first of the pairs in
  // CGAL's order that sees the others best.
  double least = -1;
  Vector best = CGAL::NULL_VECTOR;
  for (size_t i = 0; i < count; ++i) {
    for (size_t j = i + 1; j < count; ++j) {
      const Vector& ni = normals[i];
      const Vector& nj = normals[j];
      const Vector nb =
          same(ni, nj) ? ni : Vector(ni.x() + nj.x(), ni.y() + nj.y(), ni.z() + nj.z());
      if (isNull(nb)) return cgal();
      const double spBi = std::max(0.0, dot(nb, ni));
      if (spBi <= least) continue;
      if (!enclosesOthers(i, j, nb, spBi, normals, count)) continue;
      least = spBi;
      best = nb;
    }
  }
  if (isNull(best)) return cgal();
  const double norm = std::sqrt(dot(best, best));
  if (norm == 0) return best;
  return Vector(best.x() / norm, best.y() / norm, best.z() / norm);
}
