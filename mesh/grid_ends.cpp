#include "mesh/grid_ends.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Over the frames of group g, the first (direction +1) or last (-1) lit
// examined row in rows first .. last - 1: the rows' mean, and the mean of
// the edge heights beside them (their edge above for +1, below for -1)
// where the scan has them. False when none is lit.
struct EndRows {
  double row = 0;
  double edgeHeight = 0;
};
bool meanEndRow(const ScanSamples& scan, int horiz, int g, int first, int last, int direction,
                EndRows* end) {
  double sum = 0, edgeSum = 0;
  int count = 0;
  const bool edges = !scan.edges.empty();
  for (int f = g * horiz; f < (g + 1) * horiz; ++f) {
    for (int i = 0; i < last - first; ++i) {
      const int r = direction > 0 ? first + i : last - 1 - i;
      if (scan.at(f, r).lit) {
        sum += r;
        if (edges) {
          const RowEdges& e = scan.edgesAt(f, r);
          edgeSum += direction > 0 ? e.above : e.below;
        }
        ++count;
        break;
      }
    }
  }
  if (count == 0) return false;
  end->row = sum / count;
  end->edgeHeight = edgeSum / count;
  return true;
}

// Slides `end` along the line from `inner` through it to height z, when the
// wall between them stands up.
void slideTo(const GridVertex& inner, double z, GridVertex* end) {
  const double dx = end->x - inner.x, dy = end->y - inner.y, dz = end->z - inner.z;
  if (!(std::fabs(dz) > 0) || dx * dx + dy * dy > dz * dz) return;
  const double s = (z - end->z) / dz;
  end->x += dx * s;
  end->y += dy * s;
  end->rho += (end->rho - inner.rho) * s;
  end->z = z;
}

// The edge heights of the columns' ends (found: the column has one there),
// each the median of its own and those of up to EDGE_NEIGHBOURS columns on
// either hand round the turn whose edges lie within `near` of it: a flat top
// or foot keeps one height, without the scatter of each column's few end
// rows, and a step in the edge stays where it is.
constexpr int EDGE_NEIGHBOURS = 4;
// How far, in examined rows, a neighbour's edge may lie from the column's
// and still be the same edge: a corner's end rows miss it by more than one.
constexpr double EDGE_NEAR_ROWS = 2;
std::vector<double> edgeMedians(const std::vector<bool>& found, const std::vector<double>& height,
                                double near) {
  const int n = static_cast<int>(height.size());
  std::vector<double> medians = height;
  if (n < 2 * EDGE_NEIGHBOURS + 1) return medians;
  std::vector<double> close;
  for (int g = 0; g < n; ++g) {
    const double own = height[static_cast<size_t>(g)];
    if (!found[static_cast<size_t>(g)]) continue;
    close.clear();
    for (int d = -EDGE_NEIGHBOURS; d <= EDGE_NEIGHBOURS; ++d) {
      const size_t h = static_cast<size_t>((g + d + n) % n);
      if (found[h] && std::fabs(height[h] - own) <= near) close.push_back(height[h]);
    }
    std::sort(close.begin(), close.end());
    const size_t m = close.size();  // at least 1: the column's own
    medians[static_cast<size_t>(g)] =
        m % 2 == 1 ? close[m / 2] : (close[m / 2 - 1] + close[m / 2]) / 2;
  }
  return medians;
}

}  // namespace

void moveEndsToEdges(const ScanSamples& scan, const ScanSettings& settings, PointGrid* grid) {
  const int horiz = settings.HORIZ_AVG, vert = settings.VERT_AVG;
  if (grid->rows < 2 || scan.rows < 2) return;
  // Examined rows' heights are linear in the row, the same in every frame,
  // unless the scan gives its edges' heights.
  const bool edges = !scan.edges.empty();
  const double top = scan.at(0, 0).z;
  const double step = (static_cast<double>(scan.at(0, scan.rows - 1).z) - top) / (scan.rows - 1);
  const auto height = [&](const EndRows& end, double beyond) {
    return edges ? end.edgeHeight : top + (end.row + beyond) * step;
  };
  const size_t n = static_cast<size_t>(grid->columns);
  std::vector<bool> topFound(n, false), bottomFound(n, false);
  std::vector<double> topHeight(n, 0), bottomHeight(n, 0);
  std::vector<int> firstRow(n, 0), lastRow(n, 0);
  for (int g = 0; g < grid->columns; ++g) {
    const size_t c = static_cast<size_t>(g);
    int first = 0, last = grid->rows - 1;
    while (first < grid->rows && !grid->at(g, first).valid) ++first;
    while (last >= 0 && !grid->at(g, last).valid) --last;
    firstRow[c] = first;
    lastRow[c] = last;
    if (last - first < 1) continue;
    EndRows end;
    if (grid->at(g, first + 1).valid &&
        meanEndRow(scan, horiz, g, std::max(0, (first - 1) * vert), (first + 1) * vert, +1, &end)) {
      topFound[c] = true;
      topHeight[c] = height(end, -0.5);
    }
    if (grid->at(g, last - 1).valid &&
        meanEndRow(scan, horiz, g, last * vert, std::min(scan.rows, (last + 2) * vert), -1, &end)) {
      bottomFound[c] = true;
      bottomHeight[c] = height(end, 0.5);
    }
  }
  // A real camera's edges come each from a column's few end rows, whose
  // light the lens, the sensor and the JPEG blocks share between rows: the
  // neighbours' median, within EDGE_NEAR_ROWS examined rows of each other.
  if (edges) {
    const double near = EDGE_NEAR_ROWS * scan.rowLength;
    topHeight = edgeMedians(topFound, topHeight, near);
    bottomHeight = edgeMedians(bottomFound, bottomHeight, near);
  }
  for (int g = 0; g < grid->columns; ++g) {
    const size_t c = static_cast<size_t>(g);
    const int first = firstRow[c], last = lastRow[c];
    if (topFound[c]) {
      slideTo(grid->at(g, first + 1), topHeight[c], &grid->vertices[grid->index(g, first)]);
    }
    if (bottomFound[c]) {
      slideTo(grid->at(g, last - 1), bottomHeight[c], &grid->vertices[grid->index(g, last)]);
    }
  }
}
