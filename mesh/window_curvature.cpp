#include "mesh/window_curvature.h"

#include <algorithm>
#include <cmath>

#include "mesh/grid_links.h"
#include "mesh/grid_vector.h"
#include "mesh/mesh_workers.h"

namespace {

// Turns at neighbouring vertices that differ by more than this ratio: not a
// smooth bend (a corner, or a flat side meeting one), left as it is.
constexpr double BEND_RATIO = 2;

// The share of the second difference a window of `samples` samples a step
// apart moves its mean by.
double spreadShare(int samples) {
  const double n = samples;
  return (n * n - 1) / (24 * n * n);
}

// Whether the vertex at (g, k) lies on a smooth bend of the five vertices
// centred on it in the direction of `links`: the turns at it and at its two
// neighbours within BEND_RATIO of each other (or all 0, a straight line).
bool smoothBend(const GridLinks& links, int g, int k) {
  int g1 = 0, k1 = 0, g3 = 0, k3 = 0;
  links.step(g, k, -1, 1, &g1, &k1);
  links.step(g, k, +1, 1, &g3, &k3);
  const double t1 = links.turnAt(g1, k1), t2 = links.turnAt(g, k), t3 = links.turnAt(g3, k3);
  if (t1 < 0 || t2 < 0 || t3 < 0) return false;
  const double low = std::min({t1, t2, t3}), high = std::max({t1, t2, t3});
  return high == 0 || high <= BEND_RATIO * low;
}

}  // namespace

void undoWindowCurvature(const ScanSettings& settings, PointGrid* grid) {
  const double across = spreadShare(settings.HORIZ_AVG), along = spreadShare(settings.VERT_AVG);
  if ((across == 0 && along == 0) || grid->columns < 5) return;
  const PointGrid mean = *grid;
  const int n = mean.columns;
  // The links of the directions that are corrected (the other is never
  // looked at).
  const GridLinks links[2] = {across != 0 ? acrossLinks(mean) : GridLinks{},
                              along != 0 ? alongLinks(mean) : GridLinks{}};
  // The five vertices of the grid centred on (g, k) in the direction of
  // `link`, when all are valid and joined without a jump.
  const auto fiveAround = [&](const GridLinks& link, int g, int k, const GridVertex* p[5]) {
    int first = 0, row = 0;
    if (!link.step(g, k, -1, 2, &first, &row) || !link.linked(first, row, +1, 4, &first, &row)) {
      return false;
    }
    for (int i = 0; i < 5; ++i) {
      int column = 0, at = 0;
      link.step(g, k, i < 2 ? -1 : +1, i < 2 ? 2 - i : i - 2, &column, &at);
      p[i] = &mean.at(column, at);
    }
    return true;
  };
  // Column by column on the workers: each vertex from `mean` alone, so a
  // range done twice gives the same.
  forEachChunk(static_cast<size_t>(n), 16, [&](size_t first, size_t end) {
    for (int g = static_cast<int>(first); g < static_cast<int>(end); ++g) {
      for (int k = 0; k < mean.rows; ++k) {
        if (!mean.at(g, k).valid) continue;
        double dx = 0, dy = 0, dz = 0;
        const GridVertex* p[5];
        for (int direction = 0; direction < 2; ++direction) {
          const double share = direction == 0 ? across : along;
          if (share == 0 || !fiveAround(links[direction], g, k, p) ||
              !smoothBend(links[direction], g, k)) {
            continue;
          }
          // The second difference for the turn steps h1, h2 on either side
          // (longer across the seam): 1, -2, 1 where both are 1.
          const double h1 = direction == 0 ? mean.stepAfter(((g - 1) % n + n) % n) : 1;
          const double h2 = direction == 0 ? mean.stepAfter(g) : 1;
          const double w1 = 2 / (h1 * (h1 + h2)), w2 = -2 / (h1 * h2), w3 = 2 / (h2 * (h1 + h2));
          dx += share * (w1 * p[1]->x + w2 * p[2]->x + w3 * p[3]->x);
          dy += share * (w1 * p[1]->y + w2 * p[2]->y + w3 * p[3]->y);
          dz += share * (w1 * p[1]->z + w2 * p[2]->z + w3 * p[3]->z);
        }
        const GridVertex& in = mean.at(g, k);
        GridVertex& out = grid->vertices[grid->index(g, k)];
        out.x = in.x - dx;
        out.y = in.y - dy;
        out.z = in.z - dz;
      }
    }
  });
}
