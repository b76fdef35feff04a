// The grid's links looked up once (grid_links.h) against their plain
// definitions: every vertex's join to its neighbour by isJump, every turn by
// turn() of the three positions, and every walk of several links, on random
// grids with gaps, repeated points and depth jumps, round the seam and at
// the first and last rows.
#include "mesh/grid_links.h"

#include <gtest/gtest.h>

#include <random>

#include "mesh/grid_triangles.h"
#include "mesh/grid_vector.h"

namespace {

// A grid of columns x rows whose vertices lie near a cylinder, some of them
// invalid, some far out (a jump) and some repeating their neighbour.
PointGrid randomGrid(int columns, int rows, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  PointGrid grid;
  grid.columns = columns;
  grid.rows = rows;
  grid.rowStep = 0.01;
  grid.turnStep = 2 * M_PI / columns;
  grid.vertices.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows));
  for (int g = 0; g < columns; ++g) {
    for (int k = 0; k < rows; ++k) {
      GridVertex& v = grid.vertices[grid.index(g, k)];
      const double angle = g * grid.turnStep, r = 0.05 * (1 + 0.1 * unit(random));
      v.valid = unit(random) > 0.15;
      v.rho = unit(random) > 0.1 ? r : 0;
      v.x = r * std::cos(angle);
      v.y = r * std::sin(angle);
      v.z = k * grid.rowStep + 0.001 * unit(random);
      if (unit(random) < 0.08) v.x *= 3;  // a depth jump
      if (k > 0 && unit(random) < 0.05) {
        const GridVertex& above = grid.at(g, k - 1);
        v.x = above.x;
        v.y = above.y;
        v.z = above.z;
      }
    }
  }
  return grid;
}

// The neighbour of (g, k) one link in direction dir, or false beyond the
// first or last row.
bool neighbour(const PointGrid& grid, bool across, int g, int k, int dir, int* g2, int* k2) {
  if (across) {
    *g2 = (g + dir + grid.columns) % grid.columns;
    *k2 = k;
    return true;
  }
  *g2 = g;
  *k2 = k + dir;
  return *k2 >= 0 && *k2 < grid.rows;
}

// Valid at both ends and no jump between: the plain definition.
bool joinedPlainly(const PointGrid& grid, bool across, int g, int k, int dir, int* g2, int* k2) {
  if (!neighbour(grid, across, g, k, dir, g2, k2)) return false;
  const GridVertex &a = grid.at(g, k), &b = grid.at(*g2, *k2);
  return a.valid && b.valid && !isJump(grid, a, b, across ? 1 : 0, across ? 0 : 1);
}

TEST(GridLinks, MatchTheirPlainDefinitionsOnRandomGrids) {
  struct Case {
    int columns, rows;
  } cases[] = {{1, 1}, {2, 3}, {3, 1}, {5, 5}, {7, 9}, {40, 12}};
  for (const Case& c : cases) {
    for (unsigned seed = 1; seed <= 5; ++seed) {
      const PointGrid grid = randomGrid(c.columns, c.rows, seed);
      for (bool across : {true, false}) {
        const GridLinks links = across ? acrossLinks(grid) : alongLinks(grid);
        for (int g = 0; g < c.columns; ++g) {
          for (int k = 0; k < c.rows; ++k) {
            SCOPED_TRACE(testing::Message()
                         << c.columns << "x" << c.rows << " seed " << seed
                         << (across ? " across" : " along") << " at " << g << "," << k);
            int g2 = 0, k2 = 0, g0 = 0, k0 = 0;
            const bool next = joinedPlainly(grid, across, g, k, +1, &g2, &k2);
            EXPECT_EQ(links.joined[links.index(g, k)] != 0, next);
            const bool before = joinedPlainly(grid, across, g, k, -1, &g0, &k0);
            const double expected =
                before && next ? turn(positionOf(grid.at(g0, k0)), positionOf(grid.at(g, k)),
                                      positionOf(grid.at(g2, k2)))
                               : -1;
            EXPECT_EQ(links.turnAt(g, k), expected);
            // Walks of up to four links each way, link by link.
            for (int dir : {-1, +1}) {
              for (int steps = 1; steps <= 4; ++steps) {
                int wg = g, wk = k;
                bool plain = true;
                for (int s = 0; s < steps && plain; ++s) {
                  int ng = 0, nk = 0;
                  plain = joinedPlainly(grid, across, wg, wk, dir, &ng, &nk);
                  wg = ng;
                  wk = nk;
                }
                int lg = -1, lk = -1;
                EXPECT_EQ(links.linked(g, k, dir, steps, &lg, &lk), plain) << dir << " " << steps;
                if (plain) {
                  EXPECT_EQ(lg, wg);
                  EXPECT_EQ(lk, wk);
                }
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace
