#include "mesh/local_crossings.h"

#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/box_intersection_d.h>

#include <algorithm>
#include <iterator>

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

// The faces around every vertex whose position another vertex has too:
// faces that touch there without sharing the vertex count as crossing.
std::vector<Face> facesAtSharedPositions(const ClosingMesh& mesh) {
  std::vector<Vertex> order;
  order.reserve(mesh.number_of_vertices());
  for (Vertex v : mesh.vertices()) {
    if (!mesh.is_isolated(v)) order.push_back(v);
  }
  std::sort(order.begin(), order.end(), [&](Vertex a, Vertex b) {
    const ClosingPoint &p = mesh.point(a), &q = mesh.point(b);
    if (p.x() != q.x()) return p.x() < q.x();
    if (p.y() != q.y()) return p.y() < q.y();
    if (p.z() != q.z()) return p.z() < q.z();
    return a < b;
  });
  std::vector<Face> faces;
  for (size_t i = 0; i < order.size();) {
    size_t end = i + 1;
    while (end < order.size() && mesh.point(order[end]) == mesh.point(order[i])) ++end;
    if (end - i > 1) {
      for (size_t j = i; j < end; ++j) {
        for (Face f : CGAL::faces_around_target(mesh.halfedge(order[j]), mesh)) {
          if (f != ClosingMesh::null_face()) faces.push_back(f);
        }
      }
    }
    i = end;
  }
  return faces;
}

}  // namespace

std::vector<FacePair> localCrossings(const std::vector<Face>& added, const ClosingMesh& mesh) {
  std::vector<FacePair> crossing;
  // Every degenerate face, as the whole mesh's test reports it.
  for (Face f : mesh.faces()) {
    if (isDegenerate(f, mesh)) crossing.emplace_back(f, f);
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
  suspectBoxes.reserve(suspects.size());
  for (Face f : suspects) suspectBoxes.emplace_back(faceBox(f, mesh), f);
  allBoxes.reserve(mesh.number_of_faces());
  for (Face f : mesh.faces()) allBoxes.emplace_back(faceBox(f, mesh), f);
  std::vector<Face> range = suspects;
  CGAL::box_intersection_d(suspectBoxes.begin(), suspectBoxes.end(), allBoxes.begin(),
                           allBoxes.end(),
                           [&](const Box&, const Box& other) { range.push_back(other.info()); });
  std::sort(range.begin(), range.end());
  range.erase(std::unique(range.begin(), range.end()), range.end());

  // CGAL's test over them, less the degenerate faces already reported.
  std::vector<FacePair> found;
  PMP::self_intersections(range, mesh, std::back_inserter(found));
  for (const FacePair& pair : found) {
    if (pair.first != pair.second) crossing.push_back(pair);
  }
  return crossing;
}
