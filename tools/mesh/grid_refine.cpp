#include "tools/mesh/grid_refine.h"

#include <algorithm>
#include <cmath>

#include "tools/mesh/grid_triangles.h"
#include "tools/mesh/grid_vector.h"

namespace {

// Turns at both ends of a cell at least this much in all (radians) and
// each more than CORNER_RATIO times the outer neighbours' turns: a corner.
constexpr double CORNER_TURN = 0.2;
constexpr double CORNER_RATIO = 2;
// An end that turns less than this share of the other's: a straight side.
constexpr double STRAIGHT_RATIO = 0.5;

// Where the line through p0, p1 comes nearest to the line through p2, p3:
// the middle of their closest points. False when they are parallel.
bool meeting(const Vec& p0, const Vec& p1, const Vec& p2, const Vec& p3, Vec* corner) {
  const Vec u = p1 - p0, v = p3 - p2, w = p1 - p2;
  const double a = dot(u, u), b = dot(u, v), c = dot(v, v), d = dot(u, w), e = dot(v, w);
  const double det = a * c - b * b;
  if (!(det > 1e-12 * a * c)) return false;
  const double s = (b * e - c * d) / det, t = (a * e - b * d) / det;
  *corner = 0.5 * ((p1 + s * u) + (p2 + t * v));
  return true;
}

// The Catmull-Rom curve through p1 (t = 0) and p2 (t = 1).
Vec catmullRom(const Vec& p0, const Vec& p1, const Vec& p2, const Vec& p3, double t) {
  const double t2 = t * t, t3 = t2 * t;
  const double w0 = (-t3 + 2 * t2 - t) / 2, w1 = (3 * t3 - 5 * t2 + 2) / 2;
  const double w2 = (-3 * t3 + 4 * t2 + t) / 2, w3 = (t3 - t2) / 2;
  return w0 * p0 + w1 * p1 + w2 * p2 + w3 * p3;
}

// The same for turn steps h0 (p0 to p1), h1 (p1 to p2) and h2 (p2 to p3)
// that are not all 1 (across the seam): the cubic through p1 and p2 whose
// slopes there are those of the parabolas through their neighbours.
Vec unevenCatmullRom(const Vec& p0, const Vec& p1, const Vec& p2, const Vec& p3, double h0,
                     double h1, double h2, double t) {
  const Vec m1 = (h1 / (h0 + h1)) * ((h1 / h0) * (p1 - p0) + (h0 / h1) * (p2 - p1));
  const Vec m2 = (h1 / (h1 + h2)) * ((h2 / h1) * (p2 - p1) + (h1 / h2) * (p3 - p2));
  const double t2 = t * t, t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * p1 + (t3 - 2 * t2 + t) * m1 + (-2 * t3 + 3 * t2) * p2 +
         (t3 - t2) * m2;
}

enum class Shape { CHORD, SMOOTH, CORNER };

// A lone corner vertex moves by at least this share of the distance
// between its neighbours, or stays: one on its corner already (a sample, not
// a mean) is left as the scan has it.
constexpr double SHARPEN_LEAST = 0.05;

// A corner between a and b lies at least CORNER_CLEARANCE of their distance
// from each: one nearer would make a sliver of a triangle, for little.
constexpr double CORNER_CLEARANCE = 0.25;
bool clear(const Vec& a, const Vec& b, const Vec& corner) {
  const double limit = CORNER_CLEARANCE * CORNER_CLEARANCE * dot(b - a, b - a);
  return dot(corner - a, corner - a) >= limit && dot(corner - b, corner - b) >= limit;
}

// The vertex `steps` columns from column `start` in direction `dir` (-1 or
// +1) of row k, when it and those on the way are valid and joined without a
// jump.
bool linked(const PointGrid& grid, int k, int start, int dir, int steps, Vec* p) {
  const int n = grid.columns;
  int from = start;
  for (int step = 0; step < steps; ++step) {
    const int to = (from + dir + n) % n;
    const GridVertex &a = grid.at(from, k), &b = grid.at(to, k);
    if (!a.valid || !b.valid || isJump(grid, a, b, 1, 0)) return false;
    from = to;
  }
  *p = positionOf(grid.at(from, k));
  return true;
}

// The grid with every lone corner vertex moved onto its corner: a vertex
// whose row turns there sharply, more than CORNER_RATIO times as much as at
// the two vertices on either hand (a window across a corner of the object,
// whose mean cuts the corner), goes to where the lines of the sides beyond
// meet, when that is near.
PointGrid sharpened(const PointGrid& grid) {
  PointGrid sharp = grid;
  if (grid.columns < 7) return sharp;
  for (int k = 0; k < grid.rows; ++k) {
    for (int g = 0; g < grid.columns; ++g) {
      Vec m3{}, m2{}, m1{}, p1{}, p2{}, p3{}, corner{};
      if (!grid.at(g, k).valid || !linked(grid, k, g, -1, 3, &m3) ||
          !linked(grid, k, g, -1, 2, &m2) || !linked(grid, k, g, -1, 1, &m1) ||
          !linked(grid, k, g, +1, 1, &p1) || !linked(grid, k, g, +1, 2, &p2) ||
          !linked(grid, k, g, +1, 3, &p3)) {
        continue;
      }
      const Vec p = positionOf(grid.at(g, k));
      const double here = turn(m1, p, p1);
      const double around =
          std::max({turn(m3, m2, m1), turn(m2, m1, p), turn(p, p1, p2), turn(p1, p2, p3)});
      if (here < CORNER_TURN || !(here > CORNER_RATIO * around) ||
          !meeting(m2, m1, p1, p2, &corner) ||
          dot(corner - p, corner - p) > 0.25 * dot(p1 - m1, p1 - m1) ||
          dot(corner - p, corner - p) < SHARPEN_LEAST * SHARPEN_LEAST * dot(p1 - m1, p1 - m1) ||
          !clear(m1, p1, corner)) {
        continue;
      }
      GridVertex& v = sharp.vertices[sharp.index(g, k)];
      v.x = corner.x;
      v.y = corner.y;
      v.z = corner.z;
    }
  }
  return sharp;
}

}  // namespace

int refinementFactor(const PointGrid& grid, double columnLength) {
  if (!(columnLength > 0)) return 1;
  double reach = 0;
  for (const GridVertex& v : grid.vertices) {
    if (v.valid) reach = std::max(reach, std::fabs(v.rho));
  }
  // The chord of turn t at distance r sags by about r t^2 / 8.
  const double factor = grid.turnStep * std::sqrt(reach / (8 * SAG_COLUMNS * columnLength));
  if (!(factor > 1)) return 1;
  return factor >= MAX_FACTOR ? MAX_FACTOR : static_cast<int>(std::ceil(factor));
}

PointGrid refineAcross(const PointGrid& coarse, int factor, bool sharpen) {
  const PointGrid grid = sharpen ? sharpened(coarse) : coarse;
  const int n = grid.columns;
  PointGrid fine;
  fine.columns = factor * n;
  fine.rows = grid.rows;
  fine.rowStep = grid.rowStep;
  fine.turnStep = grid.turnStep / factor;
  fine.vertices.resize(static_cast<size_t>(fine.columns) * static_cast<size_t>(fine.rows));
  for (int k = 0; k < grid.rows; ++k) {
    for (int g = 0; g < n; ++g) {
      const int next = (g + 1) % n;
      const GridVertex &a = grid.at(g, k), &b = grid.at(next, k);
      fine.vertices[fine.index(factor * g, k)] = a;
      if (factor == 1 || !a.valid || !b.valid || isJump(grid, a, b, 1, 0)) continue;
      const Vec p1 = positionOf(a), p2 = positionOf(b);
      Vec p0{}, p3{}, before{}, after{}, corner{};
      Shape shape = Shape::CHORD;
      if (n >= 4 && linked(grid, k, g, -1, 1, &p0) && linked(grid, k, next, +1, 1, &p3)) {
        const double t1 = turn(p0, p1, p2), t2 = turn(p1, p2, p3);
        const double t0 = n >= 6 && linked(grid, k, g, -1, 2, &before) ? turn(before, p0, p1) : -1;
        const double t3 = n >= 6 && linked(grid, k, next, +1, 2, &after) ? turn(p2, p3, after) : -1;
        const Vec middle = 0.5 * (p1 + p2);
        if (t1 < 0 || t2 < 0) {
          // A repeated point: the chord.
          // (A side that ends in a gap after one vertex counts by the other.)
        } else if ((t0 >= 0 || t3 >= 0) && t1 + t2 >= CORNER_TURN &&
                   std::min(t1, t2) > CORNER_RATIO * std::max(t0, t3) &&
                   meeting(p0, p1, p2, p3, &corner) &&
                   dot(corner - middle, corner - middle) <= dot(p2 - p1, p2 - p1) &&
                   clear(p1, p2, corner)) {
          shape = Shape::CORNER;
        } else if (std::min(t1, t2) >= STRAIGHT_RATIO * std::max(t1, t2)) {
          shape = Shape::SMOOTH;
        }
      }
      // The new vertex on the corner: the one nearest its share of the way.
      int cornerAt = 1;
      if (shape == Shape::CORNER) {
        const double first = std::sqrt(dot(corner - p1, corner - p1));
        const double second = std::sqrt(dot(p2 - corner, p2 - corner));
        const double share = first + second > 0 ? first / (first + second) : 0.5;
        cornerAt = std::max(1, std::min(factor - 1, static_cast<int>(std::lround(share * factor))));
      }
      for (int i = 1; i < factor; ++i) {
        const double t = static_cast<double>(i) / factor;
        Vec p{};
        if (shape == Shape::SMOOTH) {
          const double h0 = grid.stepAfter((g - 1 + n) % n), h1 = grid.stepAfter(g),
                       h2 = grid.stepAfter(next);
          p = h0 == 1 && h1 == 1 && h2 == 1 ? catmullRom(p0, p1, p2, p3, t)
                                             : unevenCatmullRom(p0, p1, p2, p3, h0, h1, h2, t);
        } else if (shape == Shape::CORNER) {
          // The corner itself, and evenly on the sides to either hand of it.
          p = i < cornerAt    ? p1 + (static_cast<double>(i) / cornerAt) * (corner - p1)
              : i == cornerAt ? corner
                              : corner + (static_cast<double>(i - cornerAt) / (factor - cornerAt)) *
                                             (p2 - corner);
        } else {
          p = p1 + t * (p2 - p1);
        }
        GridVertex& m = fine.vertices[fine.index(factor * g + i, k)];
        m.valid = true;
        m.between = true;
        m.x = p.x;
        m.y = p.y;
        m.z = p.z;
        m.rho = a.rho + t * (b.rho - a.rho);
        m.red = static_cast<float>(a.red + t * (b.red - a.red));
        m.green = static_cast<float>(a.green + t * (b.green - a.green));
        m.blue = static_cast<float>(a.blue + t * (b.blue - a.blue));
      }
    }
  }
  return fine;
}
