// The workers' counts that spare the closing CGAL's whole-mesh searches: the
// pieces of a mesh's faces against CGAL's connected_components, and whether
// a vertex is pinched against CGAL's non_manifold_vertices, on patches of a
// grid with faces left out at random (several pieces, faces meeting at a
// corner only) and some removed after building.
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/manifoldness.h>
#include <CGAL/boost/graph/Euler_operations.h>
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "mesh/closing_mesh.h"
#include "mesh/face_pieces.h"
#include "mesh/pinched_vertices.h"

namespace {

using Mesh = ClosingMesh;

struct Patch {
  const char* name;
  int side;        // grid squares a side, two triangles each
  double keep;     // chance that a triangle is built
  double removed;  // chance that a built one is removed afterwards
  unsigned seed;
};

void PrintTo(const Patch& p, std::ostream* os) { *os << p.name; }

Mesh patchMesh(const Patch& p) {
  Mesh mesh;
  std::mt19937 random(p.seed);
  std::uniform_real_distribution<double> unit(0, 1);
  const int n = p.side + 1;
  std::vector<Mesh::Vertex_index> v;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) v.push_back(mesh.add_vertex(ClosingPoint(x, y, 0)));
  }
  const auto at = [&](int x, int y) { return v[static_cast<size_t>(y * n + x)]; };
  std::vector<Mesh::Face_index> built;
  for (int y = 0; y < p.side; ++y) {
    for (int x = 0; x < p.side; ++x) {
      const Mesh::Vertex_index a = at(x, y), b = at(x + 1, y), c = at(x + 1, y + 1),
                               d = at(x, y + 1);
      for (const auto& t : {std::array<Mesh::Vertex_index, 3>{a, b, c}, {a, c, d}}) {
        if (unit(random) >= p.keep) continue;
        const Mesh::Face_index f = mesh.add_face(t[0], t[1], t[2]);
        if (f != Mesh::null_face()) built.push_back(f);
      }
    }
  }
  for (Mesh::Face_index f : built) {
    if (unit(random) < p.removed) CGAL::Euler::remove_face(mesh.halfedge(f), mesh);
  }
  return mesh;
}

class MeshPieces : public testing::TestWithParam<Patch> {};

TEST_P(MeshPieces, CountAndPinchAsCgalFindsThem) {
  Mesh mesh = patchMesh(GetParam());
  auto component = mesh.add_property_map<Mesh::Face_index, size_t>("f:piece", 0).first;
  const size_t expected = CGAL::Polygon_mesh_processing::connected_components(mesh, component);
  EXPECT_EQ(facePieceCount(mesh), expected);
  std::vector<Mesh::Halfedge_index> cones;
  CGAL::Polygon_mesh_processing::non_manifold_vertices(mesh, std::back_inserter(cones));
  EXPECT_EQ(hasPinchedVertex(mesh), !cones.empty()) << cones.size() << " cones";
}

const Patch kPatches[] = {
    {"empty", 3, 0.0, 0.0, 1},
    {"one triangle", 1, 0.5, 0.0, 3},
    {"whole square", 1, 1.0, 0.0, 1},
    {"whole grid", 90, 1.0, 0.0, 1},
    {"whole grid with holes cut", 90, 1.0, 0.01, 2},
    {"dense", 90, 0.97, 0.0, 3},
    {"half", 90, 0.5, 0.0, 4},
    {"sparse", 90, 0.2, 0.0, 5},
    {"half with removals", 90, 0.6, 0.2, 6},
    {"all removed", 20, 1.0, 1.0, 7},
    {"small dense", 6, 0.9, 0.0, 8},
    {"small half", 6, 0.5, 0.1, 9},
};

INSTANTIATE_TEST_SUITE_P(Table, MeshPieces, testing::ValuesIn(kPatches),
                         [](const testing::TestParamInfo<Patch>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != 0; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

// The two shapes the counts must tell apart from their near misses: two
// triangles meeting at one corner (one fan each round it, so pinched, and
// two pieces) and the same two joined by a third along edges (one piece,
// one fan).
TEST(MeshPieces, CornerMeetingIsPinchedAndTwoPieces) {
  Mesh mesh;
  const auto o = mesh.add_vertex(ClosingPoint(0, 0, 0));
  const auto a = mesh.add_vertex(ClosingPoint(1, 0, 0));
  const auto b = mesh.add_vertex(ClosingPoint(1, 1, 0));
  const auto c = mesh.add_vertex(ClosingPoint(-1, 0, 0));
  const auto d = mesh.add_vertex(ClosingPoint(-1, -1, 0));
  ASSERT_NE(mesh.add_face(o, a, b), Mesh::null_face());
  ASSERT_NE(mesh.add_face(o, c, d), Mesh::null_face());
  EXPECT_EQ(facePieceCount(mesh), 2u);
  EXPECT_TRUE(hasPinchedVertex(mesh));
  ASSERT_NE(mesh.add_face(o, b, c), Mesh::null_face());
  EXPECT_EQ(facePieceCount(mesh), 1u);
  EXPECT_FALSE(hasPinchedVertex(mesh));
}

}  // namespace
