#include "tools/calibrate/box_sides.h"

#include <algorithm>
#include <cmath>

#include "profile/stripe.h"

namespace {

// The most common whole column of a frame's lit rows, counting each column with
// its two neighbours; -1 for a frame without a lit row.
int commonColumn(const std::vector<RowColumn>& rows, int width) {
  std::vector<int> count(static_cast<size_t>(width) + 2, 0);
  for (const RowColumn& row : rows) {
    if (row.column >= 0 && row.column < width) ++count[static_cast<size_t>(row.column) + 1];
  }
  int best = -1, bestCount = 0;
  for (int c = 0; c < width; ++c) {
    const size_t at = static_cast<size_t>(c) + 1;
    const int near = count[at - 1] + count[at] + count[at + 1];
    if (near > bestCount) {
      bestCount = near;
      best = c;
    }
  }
  return best;
}

}  // namespace

BoxSides findBoxSides(const ScanColumns& scan) {
  BoxSides sides;
  const int minRows = std::max(SIDE_MIN_ROWS, scan.rowCount / 20);
  // A stripe cut by the picture's edge has its centre pulled inwards.
  const auto inside = [&](double column) {
    return column >= STRIPE_WINDOW && column <= scan.width - 1 - STRIPE_WINDOW;
  };
  std::vector<int> runLengths;
  for (size_t f = 0; f < scan.frames.size(); ++f) {
    const std::vector<RowColumn>& rows = scan.frames[f];
    const int common = commonColumn(rows, scan.width);
    const int rowCount = static_cast<int>(rows.size());
    // The longest run of near rows, gaps of up to SIDE_MAX_GAP rows allowed.
    int bestFirst = -1, bestLast = -2, bestNear = 0;
    int first = -1, last = -2, near = 0;
    for (int r = 0; r < rowCount && common >= 0; ++r) {
      const double column = rows[static_cast<size_t>(r)].centre;
      if (!inside(column) || std::fabs(column - common) > SIDE_COLUMN_SPREAD) continue;
      if (first < 0 || r - last > SIDE_MAX_GAP + 1) {
        first = r;
        near = 0;
      }
      last = r;
      ++near;
      if (near > bestNear) {
        bestNear = near;
        bestFirst = first;
        bestLast = last;
      }
    }
    if (bestNear < minRows) {
      sides.strayRows += rowCount;
      continue;
    }
    ++sides.framesSeen;
    runLengths.push_back(bestLast - bestFirst + 1);
    for (int r = 0; r < rowCount; ++r) {
      const double column = rows[static_cast<size_t>(r)].centre;
      if (r >= bestFirst && r <= bestLast && inside(column) &&
          std::fabs(column - common) <= SIDE_COLUMN_SPREAD) {
        sides.points.push_back({static_cast<int>(f), r, column});
      } else {
        ++sides.strayRows;
      }
    }
  }
  if (!runLengths.empty()) {
    std::nth_element(runLengths.begin(), runLengths.begin() + runLengths.size() / 2,
                     runLengths.end());
    sides.heightRows = runLengths[runLengths.size() / 2];
  }
  return sides;
}
