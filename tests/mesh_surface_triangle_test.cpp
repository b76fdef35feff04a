// The closing's own triangle adding against CGAL's add_face: the same faces
// refused and the same halfedge structure, index by index, over random
// sequences of triangles (manifold and not), over faces added again into
// the gaps of a whole surface (recycled edges and faces), and a table of
// refusals.
#include <CGAL/boost/graph/Euler_operations.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "mesh/surface_triangle.h"

namespace {

using Mesh = ClosingMesh;
using Vertex = Mesh::Vertex_index;
using Halfedge = Mesh::Halfedge_index;
using Face = Mesh::Face_index;
using Triangle = std::array<uint32_t, 3>;

// Built in place: a moved Surface_mesh is not to be relied on here.
void addVertices(uint32_t count, Mesh* mesh) {
  for (uint32_t i = 0; i < count; ++i) mesh->add_vertex(ClosingPoint(i, i % 3, i % 5));
}

// Every link of the two meshes, by index.
void expectSameStructure(const Mesh& a, const Mesh& b) {
  ASSERT_EQ(a.num_halfedges(), b.num_halfedges());
  ASSERT_EQ(a.num_faces(), b.num_faces());
  ASSERT_EQ(a.num_vertices(), b.num_vertices());
  ASSERT_EQ(a.number_of_removed_faces(), b.number_of_removed_faces());
  ASSERT_EQ(a.number_of_removed_edges(), b.number_of_removed_edges());
  for (Mesh::size_type i = 0; i < a.num_halfedges(); ++i) {
    const Halfedge h(i);
    ASSERT_EQ(a.is_removed(a.edge(h)), b.is_removed(b.edge(h))) << "halfedge " << i;
    if (a.is_removed(a.edge(h))) continue;
    EXPECT_EQ(a.next(h), b.next(h)) << "halfedge " << i;
    EXPECT_EQ(a.prev(h), b.prev(h)) << "halfedge " << i;
    EXPECT_EQ(a.target(h), b.target(h)) << "halfedge " << i;
    EXPECT_EQ(a.face(h), b.face(h)) << "halfedge " << i;
  }
  for (Mesh::size_type i = 0; i < a.num_vertices(); ++i) {
    EXPECT_EQ(a.halfedge(Vertex(i)), b.halfedge(Vertex(i))) << "vertex " << i;
  }
  for (Mesh::size_type i = 0; i < a.num_faces(); ++i) {
    const Face f(i);
    ASSERT_EQ(a.is_removed(f), b.is_removed(f)) << "face " << i;
    if (!a.is_removed(f)) {
      EXPECT_EQ(a.halfedge(f), b.halfedge(f)) << "face " << i;
    }
  }
}

// The triangles of a side x side grid of vertices, two to a square.
std::vector<Triangle> gridTriangles(uint32_t side) {
  std::vector<Triangle> triangles;
  for (uint32_t r = 0; r + 1 < side; ++r) {
    for (uint32_t c = 0; c + 1 < side; ++c) {
      const uint32_t v = r * side + c;
      triangles.push_back({v, v + 1, v + side});
      triangles.push_back({v + 1, v + side + 1, v + side});
    }
  }
  return triangles;
}

TEST(MeshSurfaceTriangle, BuildsWhatAddFaceBuildsOnRandomSequences) {
  std::mt19937 random(7);
  const uint32_t side = 5, count = side * side;
  size_t added = 0, refused = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<Triangle> triangles = gridTriangles(side);
    std::shuffle(triangles.begin(), triangles.end(), random);
    // Some turned over, some across the grid, some with a corner twice.
    for (Triangle& t : triangles) {
      const uint32_t pick = random() % 16;
      if (pick == 0) std::swap(t[0], t[1]);
      if (pick == 1) t[2] = static_cast<uint32_t>(random() % count);
      if (pick == 2) {
        for (uint32_t& corner : t) corner = static_cast<uint32_t>(random() % count);
      }
    }
    Mesh ours, theirs;
    addVertices(count, &ours);
    addVertices(count, &theirs);
    for (size_t i = 0; i < triangles.size(); ++i) {
      const Triangle& t = triangles[i];
      const Face mine = addTriangle(Vertex(t[0]), Vertex(t[1]), Vertex(t[2]), &ours);
      const Face cgal = theirs.add_face(Vertex(t[0]), Vertex(t[1]), Vertex(t[2]));
      ASSERT_EQ(mine, cgal) << "round " << round << ", triangle " << i;
      if (mine == Mesh::null_face()) {
        ++refused;
        continue;
      }
      ++added;
    }
    expectSameStructure(ours, theirs);
    if (HasFatalFailure()) return;
  }
  // Both kinds well represented.
  EXPECT_GT(added, 3000u);
  EXPECT_GT(refused, 500u);
}

TEST(MeshSurfaceTriangle, FillsGapsAsAddFaceFillsThem) {
  std::mt19937 random(11);
  const uint32_t side = 6;
  const std::vector<Triangle> triangles = gridTriangles(side);
  for (int round = 0; round < 100; ++round) {
    Mesh ours, theirs;
    addVertices(side * side, &ours);
    addVertices(side * side, &theirs);
    for (const Triangle& t : triangles) {
      ASSERT_NE(addTriangle(Vertex(t[0]), Vertex(t[1]), Vertex(t[2]), &ours), Mesh::null_face());
      ASSERT_NE(theirs.add_face(Vertex(t[0]), Vertex(t[1]), Vertex(t[2])), Mesh::null_face());
    }
    // Some faces out, from both alike, then back in another order: faces
    // without a corner in common and none the only face of a corner, so that
    // every vertex keeps one fan and none is left alone (CGAL's remove_face
    // leaves such a vertex naming a removed halfedge).
    std::vector<size_t> gone;
    std::vector<char> touched(side * side, 0);
    touched[0] = touched[side * side - 1] = 1;
    for (size_t i = 0; i < triangles.size(); ++i) {
      const Triangle& t = triangles[i];
      if (random() % 3 != 0 || touched[t[0]] || touched[t[1]] || touched[t[2]]) continue;
      for (uint32_t corner : t) touched[corner] = 1;
      gone.push_back(i);
    }
    for (size_t i : gone) {
      const Face f(static_cast<Mesh::size_type>(i));
      CGAL::Euler::remove_face(ours.halfedge(f), ours);
      CGAL::Euler::remove_face(theirs.halfedge(f), theirs);
    }
    std::shuffle(gone.begin(), gone.end(), random);
    for (size_t i : gone) {
      const Triangle& t = triangles[i];
      const Face mine = addTriangle(Vertex(t[0]), Vertex(t[1]), Vertex(t[2]), &ours);
      ASSERT_EQ(mine, theirs.add_face(Vertex(t[0]), Vertex(t[1]), Vertex(t[2])))
          << "round " << round << ", triangle " << i;
    }
    expectSameStructure(ours, theirs);
    if (HasFatalFailure()) return;
  }
}

TEST(MeshSurfaceTriangle, RefusesWhatAddFaceRefuses) {
  // A fan of four triangles round vertex 0 (corners 1 to 4), closed.
  const std::vector<Triangle> fan = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}};
  struct Case {
    const char* what;
    std::vector<Triangle> before;
    Triangle refused;
  } cases[] = {
      {"a corner twice", {}, {1, 1, 2}},
      {"every corner the same", {}, {3, 3, 3}},
      {"a corner inside the surface", fan, {0, 5, 6}},
      {"an edge with a face on that side", {{0, 1, 2}}, {0, 1, 5}},
      {"the same face again", {{0, 1, 2}}, {1, 2, 0}},
      {"a third face on an edge", {{0, 1, 2}, {1, 0, 3}}, {0, 1, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mesh ours, theirs;
    addVertices(8, &ours);
    addVertices(8, &theirs);
    for (const Triangle& t : c.before) {
      ASSERT_NE(addTriangle(Vertex(t[0]), Vertex(t[1]), Vertex(t[2]), &ours), Mesh::null_face());
      ASSERT_NE(theirs.add_face(Vertex(t[0]), Vertex(t[1]), Vertex(t[2])), Mesh::null_face());
    }
    const Triangle& t = c.refused;
    EXPECT_EQ(theirs.add_face(Vertex(t[0]), Vertex(t[1]), Vertex(t[2])), Mesh::null_face());
    EXPECT_EQ(addTriangle(Vertex(t[0]), Vertex(t[1]), Vertex(t[2]), &ours), Mesh::null_face());
    expectSameStructure(ours, theirs);
  }
}

}  // namespace
