#include "mesh/grid_refine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "mesh/grid_links.h"
#include "mesh/grid_triangles.h"
#include "mesh/grid_vector.h"
#include "mesh/mesh_workers.h"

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

// A vertex placed at p between grid vertices a (t = 0) and b (t = 1), its
// distance from the axis and colour in proportion.
GridVertex between(const GridVertex& a, const GridVertex& b, double t, const Vec& p) {
  GridVertex m;
  m.valid = true;
  m.between = true;
  m.x = p.x;
  m.y = p.y;
  m.z = p.z;
  m.rho = a.rho + t * (b.rho - a.rho);
  m.red = static_cast<float>(a.red + t * (b.red - a.red));
  m.green = static_cast<float>(a.green + t * (b.green - a.green));
  m.blue = static_cast<float>(a.blue + t * (b.blue - a.blue));
  return m;
}

enum class Shape { CHORD, SMOOTH, CORNER };

// A lone corner vertex moves by at least this share of the distance
// between its neighbours, or stays: one on its corner already (a sample, not
// a mean) is left as the scan has it.
constexpr double SHARPEN_LEAST = 0.05;

// A corner between a and b lies at least CORNER_CLEARANCE of their distance
// from each: one nearer would make a sliver of a triangle, for little.
constexpr double CORNER_CLEARANCE = 0.25;
bool cornerClearOfEnds(const Vec& a, const Vec& b, const Vec& corner) {
  const double limit = CORNER_CLEARANCE * CORNER_CLEARANCE * dot(b - a, b - a);
  return dot(corner - a, corner - a) >= limit && dot(corner - b, corner - b) >= limit;
}

// The vertex `steps` columns (links across) or rows (links along) from
// (column, row) in direction `dir` (-1 or +1), when it and those on the way
// are valid and joined without a jump.
bool linked(const PointGrid& grid, const GridLinks& links, int column, int row, int dir, int steps,
            Vec* p) {
  int g = 0, k = 0;
  if (!links.linked(column, row, dir, steps, &g, &k)) return false;
  *p = positionOf(grid.at(g, k));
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
  const GridLinks links = acrossLinks(grid);
  const int n = grid.columns;
  // Row by row on the workers: each vertex is read from `grid` and written
  // to `sharp` alone.
  forEachChunk(static_cast<size_t>(std::max(grid.rows, 0)), 4, [&](size_t first, size_t end) {
    for (int k = static_cast<int>(first); k < static_cast<int>(end); ++k) {
      for (int g = 0; g < grid.columns; ++g) {
        Vec m2{}, m1{}, p1{}, p2{}, corner{}, unused{};
        if (!grid.at(g, k).valid || !linked(grid, links, g, k, -1, 3, &unused) ||
            !linked(grid, links, g, k, -1, 2, &m2) || !linked(grid, links, g, k, -1, 1, &m1) ||
            !linked(grid, links, g, k, +1, 1, &p1) || !linked(grid, links, g, k, +1, 2, &p2) ||
            !linked(grid, links, g, k, +1, 3, &unused)) {
          continue;
        }
        const Vec p = positionOf(grid.at(g, k));
        // The turns at the vertex and at the two on either hand.
        const auto turnAt = [&](int offset) { return links.turnAt((g + offset + n) % n, k); };
        const double here = turnAt(0);
        const double around = std::max({turnAt(-2), turnAt(-1), turnAt(1), turnAt(2)});
        if (here < CORNER_TURN || !(here > CORNER_RATIO * around) ||
            !meeting(m2, m1, p1, p2, &corner) ||
            dot(corner - p, corner - p) > 0.25 * dot(p1 - m1, p1 - m1) ||
            dot(corner - p, corner - p) < SHARPEN_LEAST * SHARPEN_LEAST * dot(p1 - m1, p1 - m1) ||
            !cornerClearOfEnds(m1, p1, corner)) {
          continue;
        }
        GridVertex& v = sharp.vertices[sharp.index(g, k)];
        v.x = corner.x;
        v.y = corner.y;
        v.z = corner.z;
      }
    }
  });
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
  const GridLinks links = acrossLinks(grid);
  PointGrid fine;
  fine.columns = factor * n;
  fine.rows = grid.rows;
  fine.rowStep = grid.rowStep;
  fine.turnStep = grid.turnStep / factor;
  fine.vertices.resize(static_cast<size_t>(fine.columns) * static_cast<size_t>(fine.rows));
  // Row by row on the workers: each row's vertices come from its own row of
  // `grid` alone.
  forEachChunk(static_cast<size_t>(std::max(grid.rows, 0)), 4, [&](size_t first, size_t end) {
    for (int k = static_cast<int>(first); k < static_cast<int>(end); ++k) {
      for (int g = 0; g < n; ++g) {
        const int next = (g + 1) % n;
        const GridVertex &a = grid.at(g, k), &b = grid.at(next, k);
        fine.vertices[fine.index(factor * g, k)] = a;
        if (factor == 1 || !links.joined[links.index(g, k)]) continue;
        const Vec p1 = positionOf(a), p2 = positionOf(b);
        Vec p0{}, p3{}, before{}, after{}, corner{};
        Shape shape = Shape::CHORD;
        if (n >= 4 && linked(grid, links, g, k, -1, 1, &p0) &&
            linked(grid, links, next, k, +1, 1, &p3)) {
          const double t1 = links.turnAt(g, k), t2 = links.turnAt(next, k);
          const double t0 = n >= 6 && linked(grid, links, g, k, -1, 2, &before)
                                ? links.turnAt((g - 1 + n) % n, k)
                                : -1;
          const double t3 = n >= 6 && linked(grid, links, next, k, +1, 2, &after)
                                ? links.turnAt((next + 1) % n, k)
                                : -1;
          const Vec middle = 0.5 * (p1 + p2);
          if (t1 < 0 || t2 < 0) {
            // A repeated point: the chord.
            // (A side that ends in a gap after one vertex counts by the other.)
          } else if ((t0 >= 0 || t3 >= 0) && t1 + t2 >= CORNER_TURN &&
                     std::min(t1, t2) > CORNER_RATIO * std::max(t0, t3) &&
                     meeting(p0, p1, p2, p3, &corner) &&
                     dot(corner - middle, corner - middle) <= dot(p2 - p1, p2 - p1) &&
                     cornerClearOfEnds(p1, p2, corner)) {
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
          cornerAt =
              std::max(1, std::min(factor - 1, static_cast<int>(std::lround(share * factor))));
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
            p = i < cornerAt ? p1 + (static_cast<double>(i) / cornerAt) * (corner - p1)
                : i == cornerAt
                    ? corner
                    : corner +
                          (static_cast<double>(i - cornerAt) / (factor - cornerAt)) * (p2 - corner);
          } else {
            p = p1 + t * (p2 - p1);
          }
          fine.vertices[fine.index(factor * g + i, k)] = between(a, b, t, p);
        }
      }
    }
  });
  return fine;
}

namespace {

// Whether the column bends alike at both ends of the cell from row k to row
// k + 1 of column g, whose turns at those rows are in `links`.
bool smoothAlong(const GridLinks& links, int g, int k) {
  const double t1 = links.turnAt(g, k), t2 = links.turnAt(g, k + 1);
  return t1 >= 0 && t2 >= 0 && std::min(t1, t2) >= STRAIGHT_RATIO * std::max(t1, t2);
}

}  // namespace

int refinementFactorAlong(const PointGrid& grid, double columnLength) {
  if (!(columnLength > 0)) return 1;
  // Each row's sag is the median over the columns that bend smoothly there:
  // a surface of revolution bends alike in every column, while the noise of
  // single rows' points and the odd corner do not set it.
  // Each row's median on the workers, then the largest in row order.
  const size_t rows = static_cast<size_t>(std::max(grid.rows, 0));
  std::vector<double> rowSag(rows, 0);
  std::vector<char> rowHasSag(rows, 0);
  const GridLinks links = alongLinks(grid);
  forEachChunk(rows, 8, [&](size_t first, size_t end) {
    std::vector<double> sags;
    for (int k = std::max(1, static_cast<int>(first));
         k < static_cast<int>(end) && k + 2 < grid.rows; ++k) {
      sags.clear();
      for (int g = 0; g < grid.columns; ++g) {
        Vec p0{}, p2{}, p3{};
        if (!grid.at(g, k).valid || !linked(grid, links, g, k, -1, 1, &p0) ||
            !linked(grid, links, g, k, +1, 1, &p2) || !linked(grid, links, g, k, +1, 2, &p3)) {
          continue;
        }
        const Vec p1 = positionOf(grid.at(g, k));
        if (!smoothAlong(links, g, k)) continue;
        // Across the column only: rows that lie unevenly along it (an end
        // moved to the object's edge) do not bend it.
        const Vec d = p0 - 2 * p1 + p2, chord = p2 - p0;
        const Vec across = d - (dot(d, chord) / dot(chord, chord)) * chord;
        sags.push_back(std::sqrt(dot(across, across)) / 8);
      }
      if (sags.empty()) continue;
      const auto middle = sags.begin() + static_cast<std::ptrdiff_t>(sags.size() / 2);
      std::nth_element(sags.begin(), middle, sags.end());
      rowSag[static_cast<size_t>(k)] = *middle;
      rowHasSag[static_cast<size_t>(k)] = 1;
    }
  });
  double sag = 0;
  for (size_t k = 0; k < rows; ++k) {
    if (rowHasSag[k]) sag = std::max(sag, rowSag[k]);
  }
  const double factor = std::sqrt(sag / (SAG_COLUMNS * columnLength));
  if (!(factor > 1)) return 1;
  return factor >= MAX_FACTOR ? MAX_FACTOR : static_cast<int>(std::ceil(factor));
}

void refineAlong(const PointGrid& grid, const std::vector<GridTriangle>& triangles, int factor,
                 PointGrid* fine, std::vector<GridTriangle>* fineTriangles) {
  if (factor == 1) {
    *fine = grid;
    *fineTriangles = triangles;
    return;
  }
  fine->columns = grid.columns;
  fine->rows = grid.rows > 0 ? factor * (grid.rows - 1) + 1 : 0;
  fine->rowStep = grid.rowStep / factor;
  fine->turnStep = grid.turnStep;
  fine->seamStep = grid.seamStep;
  fine->vertices.assign(static_cast<size_t>(fine->columns) * static_cast<size_t>(fine->rows),
                        GridVertex{});
  fineTriangles->clear();
  // Whether the column edge from (g, k) to (g, k + 1) has vertices between:
  // where the column bends smoothly through it and a row beyond each end
  // (between others, they would lie on the chord, where the faces do).
  const GridLinks links = alongLinks(grid);
  const auto split = [&](int g, int k) {
    Vec p0{}, p2{}, p3{};
    return factor > 1 && grid.at(g, k).valid && linked(grid, links, g, k, -1, 1, &p0) &&
           linked(grid, links, g, k, +1, 1, &p2) && linked(grid, links, g, k + 1, +1, 1, &p3) &&
           smoothAlong(links, g, k);
  };
  // Column by column on the workers: each column's vertices from its own.
  forEachChunk(static_cast<size_t>(std::max(grid.columns, 0)), 16, [&](size_t first, size_t end) {
    for (int g = static_cast<int>(first); g < static_cast<int>(end); ++g) {
      for (int k = 0; k < grid.rows; ++k) {
        fine->vertices[fine->index(g, factor * k)] = grid.at(g, k);
        if (k + 1 >= grid.rows || !split(g, k)) continue;
        const GridVertex &a = grid.at(g, k), &b = grid.at(g, k + 1);
        const Vec p0 = positionOf(grid.at(g, k - 1)), p1 = positionOf(a), p2 = positionOf(b),
                  p3 = positionOf(grid.at(g, k + 2));
        for (int i = 1; i < factor; ++i) {
          const double t = static_cast<double>(i) / factor;
          fine->vertices[fine->index(g, factor * k + i)] =
              between(a, b, t, catmullRom(p0, p1, p2, p3, t));
        }
      }
    }
  });
  // A grid index's column and row.
  const auto column = [&](size_t i) {
    return static_cast<int>(i / static_cast<size_t>(grid.rows));
  };
  const auto row = [&](size_t i) { return static_cast<int>(i % static_cast<size_t>(grid.rows)); };
  const auto fineIndex = [&](size_t i, int part) {
    return fine->index(column(i), factor * row(i) + part);
  };
  // The two triangles of a cell of four corners share its diagonal.
  std::map<std::pair<size_t, size_t>, std::vector<size_t>> diagonals;
  for (size_t t = 0; t < triangles.size(); ++t) {
    for (int e = 0; e < 3; ++e) {
      const size_t u = triangles[t][e], v = triangles[t][(e + 1) % 3];
      if (column(u) != column(v) && row(u) != row(v)) {
        diagonals[std::minmax(u, v)].push_back(t);
      }
    }
  }
  std::vector<bool> done(triangles.size(), false);
  const auto distance2 = [&](size_t i, size_t j) {
    const Vec d = positionOf(fine->vertices[i]) - positionOf(fine->vertices[j]);
    return dot(d, d);
  };
  for (size_t t = 0; t < triangles.size(); ++t) {
    if (done[t]) continue;
    const GridTriangle& tri = triangles[t];
    // The corner on row k followed by the other one there, in the triangle's
    // turning order, of a cell with both of its column edges split.
    size_t partner = triangles.size();
    for (int e = 0; e < 3 && partner == triangles.size(); ++e) {
      const size_t u = tri[e], v = tri[(e + 1) % 3];
      if (column(u) == column(v) || row(u) == row(v)) continue;
      const auto& shared = diagonals[std::minmax(u, v)];
      if (shared.size() == 2) partner = shared[0] == t ? shared[1] : shared[0];
    }
    if (partner < triangles.size()) {
      // Corners a, b on the upper row (in turning order), d below a, c below b.
      size_t corners[4];
      int count = 0;
      for (size_t i : tri) corners[count++] = i;
      for (size_t i : triangles[partner]) {
        if (std::find(corners, corners + count, i) == corners + count && count < 4) {
          corners[count++] = i;
        }
      }
      const int top =
          std::min({row(corners[0]), row(corners[1]), row(corners[2]), row(corners[3])});
      size_t a = 0, b = 0, c = 0, d = 0;
      bool found = false;
      for (const GridTriangle* each : {&tri, &triangles[partner]}) {
        for (int e = 0; e < 3 && !found; ++e) {
          const size_t u = (*each)[e], v = (*each)[(e + 1) % 3];
          if (row(u) == top && row(v) == top) {
            a = u;
            b = v;
            found = true;
          }
        }
      }
      if (count == 4 && found) {
        for (size_t i : corners) {
          if (row(i) != top && column(i) == column(a)) d = i;
          if (row(i) != top && column(i) == column(b)) c = i;
        }
      }
      if (count == 4 && found && split(column(a), top) && split(column(b), top) &&
          row(c) == top + 1 && row(d) == top + 1) {
        done[t] = done[partner] = true;
        for (int i = 0; i < factor; ++i) {
          const size_t qa = fineIndex(a, i), qb = fineIndex(b, i), qc = fineIndex(b, i + 1),
                       qd = fineIndex(a, i + 1);
          if (distance2(qa, qc) <= distance2(qb, qd)) {
            fineTriangles->push_back({qa, qb, qc});
            fineTriangles->push_back({qa, qc, qd});
          } else {
            fineTriangles->push_back({qa, qb, qd});
            fineTriangles->push_back({qb, qc, qd});
          }
        }
        continue;
      }
    }
    // A triangle alone: its edge along a column, when split, becomes a
    // chain, and the triangle a fan from the opposite corner.
    done[t] = true;
    bool fanned = false;
    for (int e = 0; e < 3 && !fanned; ++e) {
      const size_t u = tri[e], v = tri[(e + 1) % 3], w = tri[(e + 2) % 3];
      if (column(u) != column(v) || !split(column(u), std::min(row(u), row(v)))) continue;
      const int dir = row(v) > row(u) ? 1 : -1;
      for (int i = 0; i < factor; ++i) {
        const int from = dir > 0 ? i : factor - i, to = dir > 0 ? i + 1 : factor - i - 1;
        const size_t base = row(u) < row(v) ? u : v;
        fineTriangles->push_back({fineIndex(base, from), fineIndex(base, to), fineIndex(w, 0)});
      }
      fanned = true;
    }
    if (!fanned)
      fineTriangles->push_back({fineIndex(tri[0], 0), fineIndex(tri[1], 0), fineIndex(tri[2], 0)});
  }
}
