#include "mesh/pinched_vertices.h"

#include <atomic>
#include <cstddef>
#include <vector>

#include "mesh/mesh_workers.h"

namespace {

using Mesh = ClosingMesh;

// Walks the fan of halfedges into v that its own halfedge begins, marking
// each in *met (one byte a halfedge; only v's walk writes those of the
// halfedges into v). False if the fan has more than one border halfedge or
// does not come round within the mesh's halfedge count.
bool walkFan(const Mesh& mesh, Mesh::Vertex_index v, std::vector<char>* met) {
  const Mesh::Halfedge_index first = mesh.halfedge(v);
  Mesh::Halfedge_index h = first;
  size_t borders = 0;
  for (size_t steps = 0; steps < mesh.num_halfedges(); ++steps) {
    (*met)[h] = 1;
    if (mesh.is_border(h)) ++borders;
    h = mesh.prev(mesh.opposite(h));
    if (h == first) return borders <= 1;
  }
  return false;
}

}  // namespace

bool hasPinchedVertex(const Mesh& mesh) {
  std::vector<char> met(mesh.num_halfedges(), 0);
  std::atomic<bool> pinched{false};
  forEachChunk(mesh.num_vertices(), 4096, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end && !pinched.load(std::memory_order_relaxed); ++i) {
      const Mesh::Vertex_index v(static_cast<Mesh::size_type>(i));
      if (mesh.is_removed(v) || mesh.is_isolated(v)) continue;
      if (!walkFan(mesh, v, &met)) pinched.store(true, std::memory_order_relaxed);
    }
  });
  if (pinched.load()) return true;
  forEachChunk(mesh.num_halfedges(), 8192, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end && !pinched.load(std::memory_order_relaxed); ++i) {
      const Mesh::Halfedge_index h(static_cast<Mesh::size_type>(i));
      if (!met[i] && !mesh.is_removed(h)) pinched.store(true, std::memory_order_relaxed);
    }
  });
  return pinched.load();
}
