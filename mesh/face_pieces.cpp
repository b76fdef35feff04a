#include "mesh/face_pieces.h"

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "mesh/mesh_workers.h"

namespace {

using Face = ClosingMesh::Face_index;

// The root of face f's set, halving the path on the way. A parent is never
// greater than its child, so every walk ends.
uint32_t root(std::vector<uint32_t>* parent, uint32_t f) {
  std::vector<uint32_t>& p = *parent;
  while (p[f] != f) {
    p[f] = p[p[f]];
    f = p[f];
  }
  return f;
}

// Joins the sets of a and b under the lower of their roots.
void join(std::vector<uint32_t>* parent, uint32_t a, uint32_t b) {
  const uint32_t ra = root(parent, a);
  const uint32_t rb = root(parent, b);
  if (ra < rb) {
    (*parent)[rb] = ra;
  } else if (rb < ra) {
    (*parent)[ra] = rb;
  }
}

}  // namespace

size_t facePieceCount(const ClosingMesh& mesh) {
  const size_t count = mesh.num_faces();
  if (count == 0) return 0;  // (a face index is 32 bits, as CGAL's)
  std::vector<uint32_t> parent(count);
  std::vector<std::pair<uint32_t, uint32_t>> across;  // edges between ranges, lower face first
  std::mutex acrossLock;
  forEachChunk(count, 4096, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) parent[i] = static_cast<uint32_t>(i);
    std::vector<std::pair<uint32_t, uint32_t>> own;
    for (size_t i = begin; i < end; ++i) {
      const Face f(static_cast<ClosingMesh::size_type>(i));
      if (mesh.is_removed(f)) continue;
      for (auto h : CGAL::halfedges_around_face(mesh.halfedge(f), mesh)) {
        const Face g = mesh.face(mesh.opposite(h));
        if (g == ClosingMesh::null_face() || static_cast<size_t>(g) <= i) continue;
        const uint32_t a = static_cast<uint32_t>(i);
        const uint32_t b = static_cast<uint32_t>(g);
        if (static_cast<size_t>(g) < end) {
          join(&parent, a, b);
        } else {
          own.emplace_back(a, b);
        }
      }
    }
    std::lock_guard<std::mutex> hold(acrossLock);
    across.insert(across.end(), own.begin(), own.end());
  });
  // The sets are the pieces whatever order the edges are joined in.
  for (const auto& edge : across) join(&parent, edge.first, edge.second);
  size_t roots = 0;
  for (size_t i = 0; i < count; ++i) {
    if (parent[i] == i && !mesh.is_removed(Face(static_cast<ClosingMesh::size_type>(i)))) ++roots;
  }
  return roots;
}
