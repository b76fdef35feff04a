#include "mesh/surface_triangle.h"

#include <array>
#include <cstddef>
#include <utility>

namespace {

using Mesh = ClosingMesh;
using Vertex = Mesh::Vertex_index;
using Halfedge = Mesh::Halfedge_index;
using Face = Mesh::Face_index;

// The (halfedge, its next) links to set, in the order add_face sets them: at
// most three for each corner's patch and three for each corner.
struct Links {
  std::array<std::pair<Halfedge, Halfedge>, 18> pairs;
  size_t count = 0;
  void add(Halfedge h, Halfedge next) { pairs[count++] = {h, next}; }
};

// An incoming border halfedge of v as its halfedge, where it has one:
// CGAL's adjust_incoming_halfedge.
void adjustIncoming(Vertex v, Mesh* mesh) {
  Halfedge h = mesh->halfedge(v);
  if (h == Mesh::null_halfedge()) return;
  if (mesh->target(h) != v) {
    h = mesh->opposite(h);
    mesh->set_halfedge(v, h);
  }
  const Halfedge first = h;
  do {
    if (mesh->face(h) == Mesh::null_face()) {
      mesh->set_halfedge(v, h);
      return;
    }
    h = mesh->opposite(mesh->next(h));
  } while (h != first);
}

}  // namespace

Face addTriangle(Vertex a, Vertex b, Vertex c, Mesh* mesh) {
  constexpr size_t n = 3;
  const std::array<Vertex, n> vertices{a, b, c};
  if (a == b || b == c || a == c) return Mesh::null_face();
  std::array<Halfedge, n> halfedges{};
  std::array<bool, n> isNew{};
  for (size_t i = 0; i < n; ++i) {
    const size_t ii = (i + 1) % n;
    if (mesh->halfedge(vertices[i]) != Mesh::null_halfedge() && !mesh->is_border(vertices[i])) {
      return Mesh::null_face();
    }
    halfedges[i] = mesh->halfedge(vertices[i], vertices[ii]);
    isNew[i] = !halfedges[i].is_valid();
    if (!isNew[i] && !mesh->is_border(halfedges[i])) return Mesh::null_face();
  }

  Links links;
  // Patches already joined at a corner by both its edges but not next to
  // each other there: the patch between is moved into a free gap.
  for (size_t i = 0; i < n; ++i) {
    const size_t ii = (i + 1) % n;
    if (isNew[i] || isNew[ii]) continue;
    const Halfedge innerPrev = halfedges[i], innerNext = halfedges[ii];
    if (mesh->next(innerPrev) == innerNext) continue;
    const Halfedge outerPrev = mesh->opposite(innerNext);
    Halfedge borderPrev = outerPrev;
    do {
      borderPrev = mesh->opposite(mesh->next(borderPrev));
    } while (!mesh->is_border(borderPrev) || borderPrev == innerPrev);
    const Halfedge borderNext = mesh->next(borderPrev);
    if (borderNext == innerNext) return Mesh::null_face();
    links.add(borderPrev, mesh->next(innerPrev));
    links.add(mesh->prev(innerNext), borderNext);
    links.add(innerPrev, innerNext);
  }
  for (size_t i = 0; i < n; ++i) {
    if (!isNew[i]) continue;
    halfedges[i] = mesh->add_edge(vertices[i], vertices[(i + 1) % n]);
    // A recycled edge may still name a face.
    mesh->set_face(mesh->opposite(halfedges[i]), Mesh::null_face());
  }
  const Face f = mesh->add_face();
  mesh->set_halfedge(f, halfedges[n - 1]);

  for (size_t i = 0; i < n; ++i) {
    const size_t ii = (i + 1) % n;
    const Vertex v = vertices[ii];
    const Halfedge innerPrev = halfedges[i], innerNext = halfedges[ii];
    if (isNew[i] || isNew[ii]) {
      const Halfedge outerPrev = mesh->opposite(innerNext);
      const Halfedge outerNext = mesh->opposite(innerPrev);
      if (!isNew[ii]) {  // the edge in is new, the edge out was there
        const Halfedge borderPrev = mesh->prev(innerNext);
        links.add(borderPrev, outerNext);
        mesh->set_halfedge(v, borderPrev);
      } else if (!isNew[i]) {  // the edge out is new, the edge in was there
        links.add(outerPrev, mesh->next(innerPrev));
        mesh->set_halfedge(v, outerPrev);
      } else {  // both new: into a border gap at v if it has one
        Halfedge hv = mesh->halfedge(v);
        if (hv != Mesh::null_halfedge() && !mesh->is_border(hv)) {
          for (Halfedge around : CGAL::halfedges_around_target(hv, *mesh)) {
            if (mesh->is_border(around)) {
              hv = around;
              break;
            }
          }
          if (!mesh->is_border(hv)) hv = Mesh::null_halfedge();
        }
        if (hv == Mesh::null_halfedge()) {
          mesh->set_halfedge(v, outerPrev);
          links.add(outerPrev, outerNext);
        } else {
          links.add(hv, outerNext);
          links.add(outerPrev, mesh->next(hv));
        }
      }
      links.add(innerPrev, innerNext);
    }
    mesh->set_face(halfedges[i], f);
  }
  for (size_t i = 0; i < links.count; ++i) {
    mesh->set_next(links.pairs[i].first, links.pairs[i].second);
  }
  for (Vertex v : vertices) adjustIncoming(v, mesh);
  return f;
}
