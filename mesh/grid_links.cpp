/*
 * Finds which neighbouring vertices of a point grid are joined, either round the turn or along the
 * columns, and computes a turn at each vertex joined on both sides. The joins are filled before
 * the turns, because linked reads them to find the neighbours. Both directions go through step,
 * which alone decides between wrapping and stopping at the ends.
 */
#include "mesh/grid_links.h"

#include <algorithm>

#include "mesh/grid_triangles.h"
#include "mesh/grid_vector.h"
#include "mesh/mesh_workers.h"

namespace {

GridLinks linksOf(const PointGrid& grid, bool acrossTurn) {
  GridLinks links;
  links.acrossTurn = acrossTurn;
  links.columns = std::max(grid.columns, 0);
  links.rows = std::max(grid.rows, 0);
  const size_t count = static_cast<size_t>(links.columns) * static_cast<size_t>(links.rows);
  links.joined.assign(count, 0);
  // -1 stays where a vertex lacks a joined neighbour on one side or both.
  links.turns.assign(count, -1);
  const int n = links.columns;
  // Column by column on the workers: the joins, then the turns, each entry
  // written by one worker alone.
  forEachChunk(static_cast<size_t>(n), 8, [&](size_t first, size_t end) {
    for (int g = static_cast<int>(first); g < static_cast<int>(end); ++g) {
      for (int k = 0; k < links.rows; ++k) {
        int g2 = 0, k2 = 0;
        // Along a column the last row has no next one, so its join stays 0.
        if (!links.step(g, k, +1, 1, &g2, &k2)) continue;
        const GridVertex &a = grid.at(g, k), &b = grid.at(g2, k2);
        links.joined[links.index(g, k)] =
            a.valid && b.valid && !isJump(grid, a, b, acrossTurn ? 1 : 0, acrossTurn ? 0 : 1);
      }
    }
  });
  // A separate pass, since round the turn a chunk's first column needs the joins of the column
  // before, which another chunk fills.
  forEachChunk(static_cast<size_t>(n), 8, [&](size_t first, size_t end) {
    for (int g = static_cast<int>(first); g < static_cast<int>(end); ++g) {
      for (int k = 0; k < links.rows; ++k) {
        int gBefore = 0, kBefore = 0, gAfter = 0, kAfter = 0;
        if (!links.linked(g, k, -1, 1, &gBefore, &kBefore) ||
            !links.linked(g, k, +1, 1, &gAfter, &kAfter)) {
          continue;
        }
        links.turns[links.index(g, k)] =
            turn(positionOf(grid.at(gBefore, kBefore)), positionOf(grid.at(g, k)),
                 positionOf(grid.at(gAfter, kAfter)));
      }
    }
  });
  return links;
}

}  // namespace

bool GridLinks::step(int column, int row, int dir, int steps, int* toColumn, int* toRow) const {
  if (acrossTurn) {
    const int n = columns;
    int to = column;
    // Adding n keeps the remainder from going negative: from column 0 with dir -1 and n = 360 it
    // gives 359.
    for (int i = 0; i < steps; ++i) to = (to + dir + n) % n;
    *toColumn = to;
    *toRow = row;
    return true;
  }
  const int to = row + dir * steps;
  if (to < 0 || to >= rows) return false;
  *toColumn = column;
  *toRow = to;
  return true;
}

// Walks one join at a time and fails at the first gap, leaving the outputs untouched.
bool GridLinks::linked(int column, int row, int dir, int steps, int* toColumn, int* toRow) const {
  int g = column, k = row;
  for (int i = 0; i < steps; ++i) {
    int g2 = 0, k2 = 0;
    if (!step(g, k, dir, 1, &g2, &k2)) return false;
    // The link between the two is held by the first of them.
    if (!joined[dir > 0 ? index(g, k) : index(g2, k2)]) return false;
    g = g2;
    k = k2;
  }
  *toColumn = g;
  *toRow = k;
  return true;
}

GridLinks acrossLinks(const PointGrid& grid) { return linksOf(grid, true); }

GridLinks alongLinks(const PointGrid& grid) { return linksOf(grid, false); }
