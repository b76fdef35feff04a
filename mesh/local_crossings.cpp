#include "mesh/local_crossings.h"

#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/box_intersection_d.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "mesh/mesh_workers.h"

namespace PMP = CGAL::Polygon_mesh_processing;

namespace {

using Face = ClosingMesh::Face_index;
using Vertex = ClosingMesh::Vertex_index;
using Box = CGAL::Box_intersection_d::Box_with_info_d<double, 3, Face>;

CGAL::Bbox_3 faceBox(Face f, const ClosingMesh& mesh) {
  CGAL::Bbox_3 box;
  for (Vertex v : CGAL::vertices_around_face(mesh.halfedge(f), mesh)) box += mesh.point(v).bbox();
  return box;
}

bool isDegenerate(Face f, const ClosingMesh& mesh) {
  const auto h = mesh.halfedge(f);
  return CGAL::collinear(mesh.point(mesh.target(h)), mesh.point(mesh.target(mesh.next(h))),
                         mesh.point(mesh.target(mesh.prev(h))));
}

// The bits of a coordinate for the positions' table, 0 and -0 alike (they
// are one position, as == has it).
uint64_t coordinateBits(double value) {
  const double zeroed = value == 0 ? 0.0 : value;
  uint64_t bits = 0;
  std::memcpy(&bits, &zeroed, sizeof(bits));
  return bits;
}

size_t positionHash(const ClosingPoint& p) {
  uint64_t h = coordinateBits(p.x()) * 0x9E3779B97F4A7C15u;
  h = (h ^ (h >> 29) ^ coordinateBits(p.y())) * 0xBF58476D1CE4E5B9u;
  h = (h ^ (h >> 31) ^ coordinateBits(p.z())) * 0x94D049BB133111EBu;
  return static_cast<size_t>(h ^ (h >> 32));
}

// The faces around every vertex whose position another vertex has too:
// faces that touch there without sharing the vertex count as crossing.
// (The caller sorts the faces, so their order here is of no account.) Each
// vertex's position is looked up in a table of the positions met so far
// (open addressing, at most half full), which keeps the first vertex at a
// position and marks the position shared when another comes to it. A
// position with a coordinate that is not a number is never one with any
// other, as with ==.
std::vector<Face> facesAtSharedPositions(const ClosingMesh& mesh) {
  size_t slots = 16;
  while (slots / 2 < mesh.number_of_vertices()) slots *= 2;
  const size_t mask = slots - 1;
  std::vector<Vertex> first(slots, ClosingMesh::null_vertex());
  std::vector<char> shared(slots, 0);
  constexpr size_t kNone = SIZE_MAX;
  std::vector<size_t> slotOf(mesh.num_vertices(), kNone);  // by vertex index
  for (Vertex v : mesh.vertices()) {
    if (mesh.is_isolated(v)) continue;
    const ClosingPoint& p = mesh.point(v);
    if (std::isnan(p.x()) || std::isnan(p.y()) || std::isnan(p.z())) continue;
    size_t slot = positionHash(p) & mask;
    while (first[slot] != ClosingMesh::null_vertex() && !(mesh.point(first[slot]) == p)) {
      slot = (slot + 1) & mask;
    }
    if (first[slot] == ClosingMesh::null_vertex()) {
      first[slot] = v;
    } else {
      shared[slot] = 1;
    }
    slotOf[v] = slot;
  }
  std::vector<Face> faces;
  for (Vertex v : mesh.vertices()) {
    if (slotOf[v] == kNone || !shared[slotOf[v]]) continue;
    for (Face f : CGAL::faces_around_target(mesh.halfedge(v), mesh)) {
      if (f != ClosingMesh::null_face()) faces.push_back(f);
    }
  }
  return faces;
}

// Whether each face is degenerate, by face index (false for removed
// faces), on the workers. The faces' boxes are taken where they are wanted,
// from the corners, not held for the whole mesh.
std::vector<char> degenerateFaces(const ClosingMesh& mesh) {
  std::vector<char> degenerate(mesh.num_faces(), 0);
  forEachChunk(mesh.num_faces(), 4096, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      const Face f(static_cast<ClosingMesh::size_type>(i));
      if (!mesh.is_removed(f)) degenerate[i] = isDegenerate(f, mesh);
    }
  });
  return degenerate;
}

// The heights the suspects' boxes cover, as disjoint closed intervals in
// increasing order: a face whose box meets no suspect's in height meets
// none at all, and need not go into the boxes' intersection.
class Heights {
 public:
  explicit Heights(std::vector<std::pair<double, double>> spans) {
    std::sort(spans.begin(), spans.end());
    for (const auto& span : spans) {
      if (!merged.empty() && span.first <= merged.back().second) {
        merged.back().second = std::max(merged.back().second, span.second);
      } else {
        merged.push_back(span);
      }
    }
  }
  bool meets(double low, double high) const {
    auto after =
        std::upper_bound(merged.begin(), merged.end(), std::make_pair(high, high),
                         [](const std::pair<double, double>& a,
                            const std::pair<double, double>& b) { return a.first < b.first; });
    return after != merged.begin() && std::prev(after)->second >= low;
  }

 private:
  std::vector<std::pair<double, double>> merged;
};

// CGAL's self_intersections over `range` less its degenerate faces' pairs
// with themselves: the same boxes enumerated in the same order, but each
// pair of meeting boxes tested on the workers, in pair order.
std::vector<FacePair> rangeCrossings(const std::vector<Face>& range, const ClosingMesh& mesh) {
  using RangeBox =
      CGAL::Box_intersection_d::Box_with_info_d<double, 3, Face,
                                                CGAL::Box_intersection_d::ID_FROM_BOX_ADDRESS>;
  std::vector<RangeBox> boxes;
  boxes.reserve(range.size());
  for (Face f : range) {
    const auto h = mesh.halfedge(f);
    const ClosingPoint& p = mesh.point(mesh.target(h));
    const ClosingPoint& q = mesh.point(mesh.target(mesh.next(h)));
    const ClosingPoint& r = mesh.point(mesh.target(mesh.prev(h)));
    if (!CGAL::collinear(p, q, r)) boxes.emplace_back(p.bbox() + q.bbox() + r.bbox(), f);
  }
  std::vector<const RangeBox*> pointers;
  pointers.reserve(boxes.size());
  for (const RangeBox& box : boxes) pointers.push_back(&box);
  std::vector<FacePair> candidates;
  const std::ptrdiff_t cutoff = 2000;  // self_intersections' own
  CGAL::box_self_intersection_d<CGAL::Sequential_tag>(
      pointers.begin(), pointers.end(),
      [&](const RangeBox* a, const RangeBox* b) { candidates.emplace_back(a->info(), b->info()); },
      cutoff);

  std::vector<char> crossing(candidates.size(), 0);
  forEachChunk(candidates.size(), 64, [&](size_t begin, size_t end) {
    const ClosingKernel kernel;
    const auto segment = kernel.construct_segment_3_object();
    const auto triangle = kernel.construct_triangle_3_object();
    const auto meets = kernel.do_intersect_3_object();
    const auto points = get(CGAL::vertex_point, mesh);
    for (size_t i = begin; i < end; ++i) {
      crossing[i] = PMP::internal::do_faces_intersect<ClosingKernel>(
          mesh.halfedge(candidates[i].first), mesh.halfedge(candidates[i].second), mesh, points,
          segment, triangle, meets);
    }
  });
  std::vector<FacePair> found;
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (crossing[i]) found.push_back(candidates[i]);
  }
  return found;
}

}  // namespace

std::vector<FacePair> localCrossings(const std::vector<Face>& added, const ClosingMesh& mesh) {
  std::vector<FacePair> crossing;
  const std::vector<char> degenerate = degenerateFaces(mesh);
  // Every degenerate face, as the whole mesh's test reports it.
  for (Face f : mesh.faces()) {
    if (degenerate[f]) crossing.emplace_back(f, f);
  }
  std::vector<Face> suspects = facesAtSharedPositions(mesh);
  for (Face f : added) {
    if (!mesh.is_removed(f)) suspects.push_back(f);
  }
  std::sort(suspects.begin(), suspects.end());
  suspects.erase(std::unique(suspects.begin(), suspects.end()), suspects.end());
  if (suspects.empty()) return crossing;

  // The suspects and every face whose box meets one of theirs.
  std::vector<Box> suspectBoxes, allBoxes;
  std::vector<std::pair<double, double>> spans;
  suspectBoxes.reserve(suspects.size());
  spans.reserve(suspects.size());
  for (Face f : suspects) {
    const CGAL::Bbox_3 box = faceBox(f, mesh);
    suspectBoxes.emplace_back(box, f);
    spans.emplace_back(box.zmin(), box.zmax());
  }
  const Heights heights(std::move(spans));
  // Which faces' boxes meet a suspect's in height, each found on the
  // workers; then those boxes gathered in face order.
  std::vector<char> near(mesh.num_faces(), 0);
  forEachChunk(near.size(), 4096, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      const Face f(static_cast<ClosingMesh::size_type>(i));
      if (mesh.is_removed(f)) continue;
      const CGAL::Bbox_3 box = faceBox(f, mesh);
      near[i] = heights.meets(box.zmin(), box.zmax());
    }
  });
  for (Face f : mesh.faces()) {
    if (near[f]) allBoxes.emplace_back(faceBox(f, mesh), f);
  }
  std::vector<Face> range = suspects;
  CGAL::box_intersection_d(suspectBoxes.begin(), suspectBoxes.end(), allBoxes.begin(),
                           allBoxes.end(),
                           [&](const Box&, const Box& other) { range.push_back(other.info()); });
  std::sort(range.begin(), range.end());
  range.erase(std::unique(range.begin(), range.end()), range.end());

  // CGAL's test over them, less the degenerate faces already reported.
  const std::vector<FacePair> found = rangeCrossings(range, mesh);
  crossing.insert(crossing.end(), found.begin(), found.end());
  return crossing;
}
