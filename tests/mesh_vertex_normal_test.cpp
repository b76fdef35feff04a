// The mesh's vertex normals (vertex_normal.h) against CGAL's
// compute_vertex_normal, bit for bit: on random height fields with flat
// stretches (equal face normals), steps that fold faces back onto their
// neighbours, degenerate faces (no normal), a vertex with more faces than the
// fan it takes on its own, and a mesh's border vertices.
#include <CGAL/Polygon_mesh_processing/compute_normal.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "mesh/vertex_normal.h"

namespace {

namespace PMP = CGAL::Polygon_mesh_processing;
using Mesh = ClosingMesh;
using Vertex = Mesh::Vertex_index;
using Face = Mesh::Face_index;

// A height field of n x n vertices, each cell two triangles: heights drawn
// from a few levels (flat stretches), some cells folded back (a vertex far
// over its neighbours) and some rows on one line (degenerate faces).
Mesh heightField(int n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> level(0, 3);
  std::uniform_real_distribution<double> unit(0, 1);
  Mesh mesh;
  std::vector<Vertex> at;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      double x = i, y = j, z = 0.25 * level(random);
      if (unit(random) < 0.05) x += 1.5;  // over its neighbour: faces fold back
      if (unit(random) < 0.05) z = unit(random);
      if (i == 2) y = 0, z = 0;  // a column on one line: degenerate faces
      at.push_back(mesh.add_vertex(ClosingPoint(x, y, z)));
    }
  }
  const auto index = [n](int i, int j) { return static_cast<size_t>(i * n + j); };
  for (int i = 0; i + 1 < n; ++i) {
    for (int j = 0; j + 1 < n; ++j) {
      mesh.add_face(at[index(i, j)], at[index(i + 1, j)], at[index(i + 1, j + 1)]);
      mesh.add_face(at[index(i, j)], at[index(i + 1, j + 1)], at[index(i, j + 1)]);
    }
  }
  return mesh;
}

// A fan of `count` triangles round a centre lifted by `lift`.
Mesh fan(size_t count, double lift) {
  Mesh mesh;
  const Vertex centre = mesh.add_vertex(ClosingPoint(0, 0, lift));
  std::vector<Vertex> rim;
  for (size_t i = 0; i < count; ++i) {
    const double angle = 2 * M_PI * static_cast<double>(i) / static_cast<double>(count);
    rim.push_back(mesh.add_vertex(ClosingPoint(std::cos(angle), std::sin(angle), 0)));
  }
  for (size_t i = 0; i < count; ++i) mesh.add_face(centre, rim[i], rim[(i + 1) % count]);
  return mesh;
}

// Every vertex's normal both ways, compared bit for bit; the number of
// vertices compared.
size_t compareAll(const Mesh& original) {
  Mesh mesh = original;
  auto normals =
      mesh.add_property_map<Face, ClosingVector>("f:normal", ClosingVector(0, 0, 0)).first;
  for (Face f : mesh.faces()) normals[f] = PMP::compute_face_normal(f, mesh);
  size_t compared = 0;
  for (Vertex v : mesh.vertices()) {
    const ClosingVector expected =
        PMP::compute_vertex_normal(v, mesh, CGAL::parameters::face_normal_map(normals));
    const ClosingVector got = vertexNormal(v, mesh, normals);
    EXPECT_EQ(got.x(), expected.x()) << "vertex " << v;
    EXPECT_EQ(got.y(), expected.y()) << "vertex " << v;
    EXPECT_EQ(got.z(), expected.z()) << "vertex " << v;
    ++compared;
  }
  return compared;
}

TEST(VertexNormal, IsCgalsOnRandomHeightFields) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    EXPECT_EQ(compareAll(heightField(12, seed)), 144u) << "seed " << seed;
  }
}

TEST(VertexNormal, IsCgalsRoundFansOfAnySize) {
  const size_t counts[] = {3, 6, MAX_FAN_FACES, MAX_FAN_FACES + 1, 50};
  const double lifts[] = {0, 0.3, -2};
  for (size_t count : counts) {
    for (double lift : lifts) {
      EXPECT_EQ(compareAll(fan(count, lift)), count + 1) << count << " faces, lift " << lift;
    }
  }
}

}  // namespace
