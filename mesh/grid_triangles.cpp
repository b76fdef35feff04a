#include "mesh/grid_triangles.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "mesh/mesh_workers.h"

namespace {

double distance(const GridVertex& a, const GridVertex& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The area of a triangle is 0 (its corners on one line).
bool degenerate(const GridVertex& a, const GridVertex& b, const GridVertex& c) {
  const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  return nx * nx + ny * ny + nz * nz == 0;
}

// Union-find over the triangles of one vertex's fan.
size_t root(std::vector<size_t>* parent, size_t i) {
  while ((*parent)[i] != i) {
    (*parent)[i] = (*parent)[(*parent)[i]];
    i = (*parent)[i];
  }
  return i;
}

// Whether the `count` triangles fan[0 ..) round vertex v are all on one
// fan, each joined to the others through triangles that share an edge at v
// (a second corner): what keepLargestFan's pieces come to when there is one,
// found without them. False as well where it cannot tell so quickly (more
// than 64 triangles, or one with v at more than one corner).
bool oneFan(const std::vector<GridTriangle>& triangles, const size_t* fan, size_t count, size_t v) {
  constexpr size_t kMost = 64;
  if (count > kMost) return false;
  size_t others[kMost][2];
  for (size_t i = 0; i < count; ++i) {
    size_t n = 0;
    for (size_t p : triangles[fan[i]]) {
      if (p == v) continue;
      if (n == 2) return false;
      others[i][n++] = p;
    }
    if (n != 2) return false;
  }
  const auto joined = [&](size_t i, size_t j) {
    return others[i][0] == others[j][0] || others[i][0] == others[j][1] ||
           others[i][1] == others[j][0] || others[i][1] == others[j][1];
  };
  const uint64_t all = count == kMost ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
  uint64_t reached = 1, frontier = 1;
  while (frontier != 0 && reached != all) {
    uint64_t next = 0;
    for (size_t i = 0; i < count; ++i) {
      if (!(frontier >> i & 1)) continue;
      for (size_t j = 0; j < count; ++j) {
        if (!(reached >> j & 1) && joined(i, j)) next |= uint64_t{1} << j;
      }
    }
    reached |= next;
    frontier = next;
  }
  return reached == all;
}

// The fans around vertex v, whose `count` triangles are fan[0 ..): all but
// the largest (the first of the largest) marked in *drop, and *changed
// raised when any is.
void keepLargestFan(const std::vector<GridTriangle>& triangles, const size_t* fan, size_t count,
                    size_t v, std::vector<size_t>* parent, std::vector<size_t>* size,
                    std::vector<std::atomic<char>>* drop, std::atomic<bool>* changed) {
  if (count < 2 || oneFan(triangles, fan, count, v)) return;
  // Triangles of the fan that share an edge at v (a second vertex) are on
  // one fan.
  parent->resize(count);
  std::iota(parent->begin(), parent->end(), 0);
  for (size_t i = 0; i < count; ++i) {
    for (size_t j = i + 1; j < count; ++j) {
      for (size_t p : triangles[fan[i]]) {
        if (p == v) continue;
        const GridTriangle& other = triangles[fan[j]];
        if (std::find(other.begin(), other.end(), p) != other.end()) {
          (*parent)[root(parent, i)] = root(parent, j);
        }
      }
    }
  }
  size->assign(count, 0);
  for (size_t i = 0; i < count; ++i) ++(*size)[root(parent, i)];
  const size_t largest =
      static_cast<size_t>(std::max_element(size->begin(), size->end()) - size->begin());
  for (size_t i = 0; i < count; ++i) {
    if (root(parent, i) != largest) {
      (*drop)[fan[i]].store(1, std::memory_order_relaxed);
      changed->store(true, std::memory_order_relaxed);
    }
  }
}

}  // namespace

bool isJump(const PointGrid& grid, const GridVertex& a, const GridVertex& b, int dColumns,
            int dRows) {
  // Across the turn a smooth surface moves by rho times the turn between
  // columns (more where it faces the laser obliquely); the nearer point's
  // rho counts, so that a stray point far out does not widen its own bound.
  // Near the axis, where that goes to 0, the row step sets the scale.
  const double along = grid.rowStep;
  const double across =
      std::max(std::min(std::fabs(a.rho), std::fabs(b.rho)) * grid.turnStep, along);
  const double acrossAll = dColumns * across, alongAll = dRows * along;
  const double spacing = std::sqrt(acrossAll * acrossAll + alongAll * alongAll);
  return distance(a, b) > JUMP_FACTOR * spacing;
}

std::vector<GridTriangle> gridTriangles(const PointGrid& grid) {
  std::vector<GridTriangle> triangles;
  if (grid.columns < 3 || grid.rows < 2) return triangles;
  // The triangles of the cells that start in each column, on the workers,
  // then all of them in column order.
  std::vector<std::vector<GridTriangle>> byColumn(static_cast<size_t>(grid.columns));
  const auto addIfSound = [&](size_t i, size_t j, size_t k, std::vector<GridTriangle>* out) {
    const GridVertex &a = grid.vertices[i], &b = grid.vertices[j], &c = grid.vertices[k];
    if (!degenerate(a, b, c)) out->push_back({i, j, k});
  };
  // The cell between columns g and `next`, which are `span` columns apart,
  // and rows k and k + 1.
  const auto addCell = [&](int g, int next, int span, int k, std::vector<GridTriangle>* out) {
    // The cell's corners in turning order: a, b on row k, c, d on row k + 1.
    const size_t ia = grid.index(g, k), ib = grid.index(next, k);
    const size_t ic = grid.index(next, k + 1), id = grid.index(g, k + 1);
    const GridVertex &a = grid.vertices[ia], &b = grid.vertices[ib];
    const GridVertex &c = grid.vertices[ic], &d = grid.vertices[id];
    const int valid = a.valid + b.valid + c.valid + d.valid;
    if (valid < 3 || (span > 1 && valid < 4)) return;
    // Sides: ab and dc across the turn, bc and ad along the rows.
    const bool ab = a.valid && b.valid && !isJump(grid, a, b, span, 0);
    const bool bc = b.valid && c.valid && !isJump(grid, b, c, 0, 1);
    const bool cd = c.valid && d.valid && !isJump(grid, c, d, span, 0);
    const bool da = d.valid && a.valid && !isJump(grid, d, a, 0, 1);
    const bool ac = a.valid && c.valid && !isJump(grid, a, c, span, 1);
    const bool bd = b.valid && d.valid && !isJump(grid, b, d, span, 1);
    if (valid == 4 && ab && bc && cd && da && (ac || bd)) {
      const bool splitAC = ac && (!bd || distance(a, c) <= distance(b, d));
      if (splitAC) {
        addIfSound(ia, ib, ic, out);
        addIfSound(ia, ic, id, out);
      } else {
        addIfSound(ia, ib, id, out);
        addIfSound(ib, ic, id, out);
      }
      return;
    }
    if (span > 1) return;
    // Otherwise the first sound triangle of three of the corners, if any:
    // the corner left out is the one missing or beyond a jump.
    if (a.valid && b.valid && c.valid && ab && bc && ac) {
      addIfSound(ia, ib, ic, out);
    } else if (b.valid && c.valid && d.valid && bc && cd && bd) {
      addIfSound(ib, ic, id, out);
    } else if (a.valid && c.valid && d.valid && cd && da && ac) {
      addIfSound(ia, ic, id, out);
    } else if (a.valid && b.valid && d.valid && ab && da && bd) {
      addIfSound(ia, ib, id, out);
    }
  };
  const auto empty = [&](int g, int k) { return !grid.at(g, k).valid && !grid.at(g, k + 1).valid; };
  const int widestGap = std::max(1, static_cast<int>(grid.columns * MAX_GAP_TURN));
  forEachChunk(byColumn.size(), 16, [&](size_t begin, size_t end) {
    for (size_t column = begin; column < end; ++column) {
      const int g = static_cast<int>(column);
      std::vector<GridTriangle>* out = &byColumn[column];
      out->clear();
      for (int k = 0; k + 1 < grid.rows; ++k) {
        addCell(g, (g + 1) % grid.columns, 1, k, out);
        // A run of columns that saw neither row, where the camera did not
        // see the laser (a part hidden behind a corner): bridged from the
        // columns on its two sides when both saw both rows.
        const int next = (g + 1) % grid.columns;
        if (!grid.at(g, k).valid || !grid.at(g, k + 1).valid || !empty(next, k)) continue;
        int span = 2;
        while (span <= widestGap + 1 && empty((g + span) % grid.columns, k)) ++span;
        if (span <= widestGap + 1) addCell(g, (g + span) % grid.columns, span, k, out);
      }
    }
  });
  size_t count = 0;
  for (const auto& column : byColumn) count += column.size();
  triangles.reserve(count);
  for (const auto& column : byColumn)
    triangles.insert(triangles.end(), column.begin(), column.end());
  byColumn = std::vector<std::vector<GridTriangle>>();
  keepOneFanPerVertex(&triangles);
  return triangles;
}

void keepOneFanPerVertex(std::vector<GridTriangle>* triangles) {
  // Each round drops triangles, so there are at most as many rounds as
  // triangles.
  for (size_t round = 0; round <= triangles->size(); ++round) {
    // Each vertex's triangles in triangle order: offsets into `fans`.
    size_t vertices = 0;
    for (const GridTriangle& t : *triangles) {
      for (size_t v : t) vertices = std::max(vertices, v + 1);
    }
    std::vector<size_t> offset(vertices + 1, 0);
    for (const GridTriangle& t : *triangles) {
      for (size_t v : t) ++offset[v + 1];
    }
    for (size_t v = 0; v < vertices; ++v) offset[v + 1] += offset[v];
    std::vector<size_t> fans(offset[vertices]);
    std::vector<size_t> filled(offset.begin(), offset.end() - 1);
    for (size_t t = 0; t < triangles->size(); ++t) {
      for (size_t v : (*triangles)[t]) fans[filled[v]++] = t;
    }
    // Each vertex's fans on the workers: a triangle off the largest fan of
    // any of its corners is dropped, whichever worker finds it.
    std::atomic<bool> changed{false};
    std::vector<std::atomic<char>> drop(triangles->size());
    for (auto& flag : drop) flag.store(0, std::memory_order_relaxed);
    forEachChunk(vertices, 4096, [&](size_t begin, size_t end) {
      std::vector<size_t> parent, size;
      for (size_t v = begin; v < end; ++v) {
        keepLargestFan(*triangles, fans.data() + offset[v], offset[v + 1] - offset[v], v, &parent,
                       &size, &drop, &changed);
      }
    });
    if (!changed.load()) break;
    size_t kept = 0;
    for (size_t t = 0; t < triangles->size(); ++t) {
      if (!drop[t].load(std::memory_order_relaxed)) (*triangles)[kept++] = (*triangles)[t];
    }
    triangles->resize(kept);
  }
}
