// keepOneFanPerVertex against the plain way of it: every vertex's
// triangles parted into fans by union-find over the pairs that share a
// second corner, all but the first of the largest dropped, round after
// round, on random sets of triangles: single fans, fans touching at a
// vertex, and triangles that meet anyhow.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "mesh/grid_triangles.h"

namespace {

size_t root(std::vector<size_t>* parent, size_t i) {
  while ((*parent)[i] != i) i = (*parent)[i];
  return i;
}

// The plain definition: a vertex's triangles that share a second corner are
// on one fan (joined as the tool joins them, the later one's root above the
// earlier one's), and of each vertex's fans only the first of the largest
// (the least root) stays.
void keepOneFanPlainly(std::vector<GridTriangle>* triangles) {
  for (size_t round = 0; round <= triangles->size(); ++round) {
    size_t vertices = 0;
    for (const GridTriangle& t : *triangles) {
      for (size_t v : t) vertices = std::max(vertices, v + 1);
    }
    std::vector<char> drop(triangles->size(), 0);
    bool changed = false;
    for (size_t v = 0; v < vertices; ++v) {
      std::vector<size_t> fan;
      for (size_t t = 0; t < triangles->size(); ++t) {
        const GridTriangle& tri = (*triangles)[t];
        if (std::find(tri.begin(), tri.end(), v) != tri.end()) fan.push_back(t);
      }
      if (fan.size() < 2) continue;
      std::vector<size_t> parent(fan.size());
      std::iota(parent.begin(), parent.end(), 0);
      for (size_t i = 0; i < fan.size(); ++i) {
        for (size_t j = i + 1; j < fan.size(); ++j) {
          for (size_t p : (*triangles)[fan[i]]) {
            if (p == v) continue;
            const GridTriangle& other = (*triangles)[fan[j]];
            if (std::find(other.begin(), other.end(), p) != other.end()) {
              parent[root(&parent, i)] = root(&parent, j);
            }
          }
        }
      }
      std::vector<size_t> size(fan.size(), 0);
      for (size_t i = 0; i < fan.size(); ++i) ++size[root(&parent, i)];
      const size_t largest =
          static_cast<size_t>(std::max_element(size.begin(), size.end()) - size.begin());
      for (size_t i = 0; i < fan.size(); ++i) {
        if (root(&parent, i) != largest) drop[fan[i]] = changed = true;
      }
    }
    if (!changed) return;
    std::vector<GridTriangle> kept;
    for (size_t t = 0; t < triangles->size(); ++t) {
      if (!drop[t]) kept.push_back((*triangles)[t]);
    }
    *triangles = kept;
  }
}

TEST(GridFans, KeepOneFanPerVertexAsThePlainWay) {
  struct Case {
    size_t vertices, triangles;
  } cases[] = {{4, 2}, {6, 6}, {8, 12}, {12, 30}, {30, 40}, {10, 80}};
  for (const Case& c : cases) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
      std::mt19937 random(seed);
      std::uniform_int_distribution<size_t> corner(0, c.vertices - 1);
      std::vector<GridTriangle> triangles;
      while (triangles.size() < c.triangles) {
        const GridTriangle t{corner(random), corner(random), corner(random)};
        if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) triangles.push_back(t);
      }
      std::vector<GridTriangle> expected = triangles;
      keepOneFanPlainly(&expected);
      keepOneFanPerVertex(&triangles);
      EXPECT_EQ(triangles, expected)
          << c.vertices << " vertices, " << c.triangles << " triangles, seed " << seed;
    }
  }
}

}  // namespace
