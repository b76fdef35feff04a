// The closing's crossing test (local_crossings.h) where the suspects are the
// faces at positions that two vertices share: two fans of triangles that
// touch at one point through separate vertices cross there, as CGAL's test
// of the whole mesh finds, also when one of them has -0 where the other
// has 0; vertices at different positions, or at a position that is not a
// number, share none.
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "mesh/local_crossings.h"

namespace {

namespace PMP = CGAL::Polygon_mesh_processing;
using Mesh = ClosingMesh;
using Face = Mesh::Face_index;

// Two fans of three triangles, one above the other, whose centres are at
// `upper` and `lower`.
Mesh twoFans(const ClosingPoint& upper, const ClosingPoint& lower) {
  Mesh mesh;
  for (int side = 0; side < 2; ++side) {
    const double sign = side == 0 ? 1 : -1;
    const auto centre = mesh.add_vertex(side == 0 ? upper : lower);
    std::vector<Mesh::Vertex_index> rim;
    for (int i = 0; i < 3; ++i) {
      const double angle = 2 * M_PI * i / 3 + side;
      rim.push_back(mesh.add_vertex(ClosingPoint(std::cos(angle), std::sin(angle), sign)));
    }
    for (int i = 0; i < 3; ++i) mesh.add_face(centre, rim[i], rim[(i + 1) % 3]);
  }
  return mesh;
}

std::vector<FacePair> sorted(std::vector<FacePair> pairs) {
  for (FacePair& p : pairs) {
    if (p.second < p.first) std::swap(p.first, p.second);
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

TEST(MeshCrossings, FacesAtASharedPositionCrossAsTheWholeMeshTestFindsThem) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    ClosingPoint upper, lower;
    bool touching;
  } cases[] = {
      {ClosingPoint(0, 0, 0), ClosingPoint(0, 0, 0), true},
      {ClosingPoint(0, 0, 0), ClosingPoint(-0.0, 0, -0.0), true},
      {ClosingPoint(0.25, -0.5, 0.125), ClosingPoint(0.25, -0.5, 0.125), true},
      {ClosingPoint(0, 0, 0.01), ClosingPoint(0, 0, -0.01), false},
      {ClosingPoint(nan, 0, 0), ClosingPoint(nan, 0, 0), false},
  };
  for (const Case& c : cases) {
    const Mesh mesh = twoFans(c.upper, c.lower);
    const std::vector<FacePair> local = sorted(localCrossings({}, mesh));
    EXPECT_EQ(local.empty(), !c.touching) << c.upper << " / " << c.lower;
    if (std::isnan(c.upper.x())) continue;  // CGAL's own test wants numbers
    std::vector<FacePair> whole;
    PMP::self_intersections(mesh, std::back_inserter(whole));
    EXPECT_EQ(local, sorted(whole)) << c.upper << " / " << c.lower;
  }
}

}  // namespace
