#include "mesh/watertight.h"

#include <CGAL/Polygon_mesh_processing/compute_normal.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/repair.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/boost/graph/Euler_operations.h>
#include <CGAL/boost/graph/helpers.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <set>
#include <utility>

#include "mesh/closing_mesh.h"
#include "mesh/face_pieces.h"
#include "mesh/local_crossings.h"
#include "mesh/mesh_workers.h"
#include "mesh/pinched_vertices.h"
#include "mesh/surface_triangle.h"
#include "mesh/vertex_normal.h"

namespace PMP = CGAL::Polygon_mesh_processing;

namespace {

using Point = ClosingPoint;
using Vector = ClosingKernel::Vector_3;
using Mesh = ClosingMesh;
using Vertex = Mesh::Vertex_index;
using Face = Mesh::Face_index;
using Halfedge = Mesh::Halfedge_index;
using Colour = std::array<unsigned char, 3>;

// Rounds of cutting out and closing again before giving up.
constexpr int MAX_REPAIR_ROUNDS = 8;

// One halfedge of every border cycle.
std::vector<Halfedge> borderCycles(const Mesh& mesh) {
  std::vector<Halfedge> cycles;
  std::vector<char> seen(mesh.num_halfedges(), 0);  // by halfedge index
  for (Halfedge h : mesh.halfedges()) {
    if (!mesh.is_border(h) || seen[h]) continue;
    cycles.push_back(h);
    Halfedge walk = h;
    do {
      seen[walk] = 1;
      walk = mesh.next(walk);
    } while (walk != h);
  }
  return cycles;
}

// Whether the faces of a closed mesh point out of the solid: CGAL's
// is_outward_oriented (the highest vertex, the first of them in vertex
// order, and its edge of least slope) without its precondition, a walk over
// the whole halfedge structure to check that it is sound, which the
// library's own operations that made the mesh keep it.
bool outwardOriented(const Mesh& mesh) {
  if (mesh.faces().empty()) return true;
  Vertex highest = *mesh.vertices().begin();
  for (Vertex v : mesh.vertices()) {
    if (mesh.is_isolated(v)) continue;
    if (mesh.point(highest).z() < mesh.point(v).z()) highest = v;
  }
  if (mesh.is_isolated(highest)) return true;
  return PMP::internal::is_outward_oriented(highest, mesh, CGAL::parameters::default_values());
}

// Removes the faces and what is left unused of their edges and vertices.
void removeFaces(const std::set<Face>& faces, Mesh* mesh) {
  for (Face f : faces) {
    if (!mesh->is_removed(f)) CGAL::Euler::remove_face(mesh->halfedge(f), *mesh);
  }
}

// The faces in `faces` and every face that shares a vertex with one.
std::set<Face> withNeighbours(const std::set<Face>& faces, const Mesh& mesh) {
  std::set<Face> grown = faces;
  for (Face f : faces) {
    for (Vertex v : CGAL::vertices_around_face(mesh.halfedge(f), mesh)) {
      for (Face g : CGAL::faces_around_target(mesh.halfedge(v), mesh)) {
        if (g != Mesh::null_face()) grown.insert(g);
      }
    }
  }
  return grown;
}

// Keeps the largest piece, splits vertices where pieces of surface touch and
// closes every hole. The faces dropped are counted in the report, the faces
// added go to the end of *added. CGAL's whole-mesh searches for pieces and
// for touching vertices run only when the workers' counts find something
// for them to do: with one piece or none it keeps everything, and with no
// such vertex it splits nothing.
void keepAndFill(Mesh* mesh, ClosingReport* report, std::vector<Face>* added) {
  const size_t before = mesh->number_of_faces();
  if (facePieceCount(*mesh) > 1) PMP::keep_largest_connected_components(*mesh, 1);
  report->droppedFaces += before - mesh->number_of_faces();
  std::vector<std::vector<Vertex>> copies;  // each split vertex, then its new copies
  if (hasPinchedVertex(*mesh)) {
    PMP::duplicate_non_manifold_vertices(
        *mesh, CGAL::parameters::output_iterator(std::back_inserter(copies)));
  }
  auto colour = mesh->property_map<Vertex, Colour>("v:colour").first;
  auto window = mesh->property_map<Vertex, bool>("v:window").first;
  for (const auto& group : copies) {
    for (Vertex v : group) {
      colour[v] = colour[group.front()];
      window[v] = window[group.front()];
    }
  }
  for (Halfedge h : borderCycles(*mesh)) {
    if (!mesh->is_border(h)) continue;
    const size_t count = added->size();
    PMP::triangulate_hole(*mesh, h, std::back_inserter(*added));
    if (added->size() > count) ++report->filledHoles;
  }
}

}  // namespace

bool closeSurface(const SurfaceInput& input, TriangleMesh* result, ClosingReport* report,
                  std::string* error) {
  *report = ClosingReport{};
  Mesh mesh;
  auto colour = mesh.add_property_map<Vertex, Colour>("v:colour", Colour{0, 0, 0}).first;
  auto window = mesh.add_property_map<Vertex, bool>("v:window", true).first;
  std::vector<Vertex> handles;
  handles.reserve(input.vertices.size());
  // Room for the grid's surface at once (a closed one has 3/2 edges a
  // face, one with borders more, and the closing adds some), instead of
  // growing it face by face.
  mesh.reserve(
      static_cast<Mesh::size_type>(input.vertices.size()),
      static_cast<Mesh::size_type>(input.triangles.size() * 2 + 16),
      static_cast<Mesh::size_type>(input.triangles.size() + input.triangles.size() / 8 + 16));
  for (const MeshVertex& v : input.vertices) {
    const Vertex handle = mesh.add_vertex(Point(v.x, v.y, v.z));
    colour[handle] = Colour{v.red, v.green, v.blue};
    window[handle] = v.windowPoint;
    handles.push_back(handle);
  }
  for (const auto& t : input.triangles) {
    if (addTriangle(handles[t[0]], handles[t[1]], handles[t[2]], &mesh) == Mesh::null_face()) {
      ++report->droppedFaces;  // would make an edge or vertex non-manifold
    }
  }
  if (mesh.number_of_faces() == 0) {
    *error = "no surface: no two neighbouring rows and frames saw the laser together";
    return false;
  }

  // Every face added by the closing, across the rounds (the built faces'
  // indices may be reused for them once cut out).
  std::vector<Face> added;
  bool sound = false;
  for (int round = 0; round <= MAX_REPAIR_ROUNDS && !sound; ++round) {
    if (round > 0) ++report->repairRounds;
    keepAndFill(&mesh, report, &added);
    std::set<Face> bad;
    // A hole that could not be closed: cut round it and try again.
    for (Halfedge h : borderCycles(mesh)) {
      for (Halfedge walk : CGAL::halfedges_around_face(h, mesh)) {
        bad.insert(mesh.face(mesh.opposite(walk)));
      }
    }
    for (const FacePair& pair : localCrossings(added, mesh)) {
      bad.insert(pair.first);
      bad.insert(pair.second);
    }
    if (bad.empty()) {
      sound = true;
      break;
    }
    const std::set<Face> cut = withNeighbours(bad, mesh);
    report->droppedFaces += cut.size();
    removeFaces(cut, &mesh);
    if (mesh.number_of_faces() == 0) break;
  }
  if (!sound || !CGAL::is_closed(mesh) || mesh.number_of_faces() == 0) {
    *error = "the surface could not be closed without self-intersections";
    return false;
  }
  if (!outwardOriented(mesh)) PMP::reverse_face_orientations(mesh);

  // CGAL's vertex normals, as compute_vertex_normals gives them, each face's
  // and then each vertex's on the workers.
  auto faceNormal = mesh.add_property_map<Face, Vector>("f:normal", Vector(0, 0, 0)).first;
  auto normal = mesh.add_property_map<Vertex, Vector>("v:normal", Vector(0, 0, 0)).first;
  forEachChunk(mesh.num_faces(), 1024, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      const Face f(static_cast<Mesh::size_type>(i));
      if (!mesh.is_removed(f)) faceNormal[f] = PMP::compute_face_normal(f, mesh);
    }
  });
  forEachChunk(mesh.num_vertices(), 1024, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      const Vertex v(static_cast<Mesh::size_type>(i));
      if (mesh.is_removed(v)) continue;
      normal[v] = vertexNormal(v, mesh, faceNormal);
    }
  });

  // Out, without the vertices that no face uses any more: each vertex's and
  // face's place in the output found in index order, then both written on
  // the workers.
  constexpr uint32_t kNone = UINT32_MAX;
  std::vector<uint32_t> index(mesh.num_vertices(), kNone);
  uint32_t vertexCount = 0;
  for (Vertex v : mesh.vertices()) {
    if (!mesh.is_isolated(v)) index[v] = vertexCount++;
  }
  std::vector<uint32_t> place(mesh.num_faces(), kNone);
  uint32_t faceCount = 0;
  for (Face f : mesh.faces()) place[f] = faceCount++;
  result->vertices.assign(vertexCount, MeshVertex{});
  result->faces.assign(faceCount, {});
  forEachChunk(index.size(), 4096, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      if (index[i] == kNone) continue;
      const Vertex v(static_cast<Mesh::size_type>(i));
      MeshVertex& out = result->vertices[index[i]];
      const Point& p = mesh.point(v);
      out.x = p.x();
      out.y = p.y();
      out.z = p.z();
      const Vector n = normal[v];
      const double length = std::sqrt(n.squared_length());
      if (length > 0) {
        out.nx = static_cast<float>(n.x() / length);
        out.ny = static_cast<float>(n.y() / length);
        out.nz = static_cast<float>(n.z() / length);
      }
      out.red = colour[v][0];
      out.green = colour[v][1];
      out.blue = colour[v][2];
      out.windowPoint = window[v];
    }
  });
  std::vector<char> triangle(place.size(), 1);
  forEachChunk(place.size(), 4096, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      if (place[i] == kNone) continue;
      const Face f(static_cast<Mesh::size_type>(i));
      std::array<uint32_t, 3>& corners = result->faces[place[i]];
      size_t k = 0;
      for (Vertex v : CGAL::vertices_around_face(mesh.halfedge(f), mesh)) {
        if (k < 3) corners[k] = index[v];
        ++k;
      }
      triangle[i] = k == 3;
    }
  });
  if (std::find(triangle.begin(), triangle.end(), 0) != triangle.end()) {
    *error = "the closed surface has a face that is not a triangle";
    return false;
  }
  return true;
}
