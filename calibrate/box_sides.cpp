#include "calibrate/box_sides.h"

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

// The covered shares of the rows at the two ends of a frame's run (first ..
// last), each row's contrast over the run's inner rows' mean (1 for an end
// row off the box's column). Each edge crosses one row: the run's end row
// where it catches visibly less than a full row (below SIDE_EDGE_WHOLE),
// else the dark row beyond it, counted where its brightest column is the
// box's and above the dark rows' own level. The shares of the top and
// bottom ends in top and bottom (the end row itself counting 1 when whole);
// each edge's reading, the end row's share plus the row beyond's, in
// topLight and bottomLight. False when the run is too short to have inner
// rows.
bool edgeShares(const std::vector<RowColumn>& rows, int first, int last, int common, double* top,
                double* bottom, double* topLight, double* bottomLight) {
  const int inner0 = first + SIDE_EDGE_ROWS, inner1 = last - SIDE_EDGE_ROWS;
  double sum = 0;
  int count = 0;
  for (int r = inner0; r <= inner1; ++r) {
    const RowColumn& row = rows[static_cast<size_t>(r)];
    if (row.column < 0 || std::fabs(row.centre - common) > SIDE_COLUMN_SPREAD) continue;
    sum += row.contrast;
    ++count;
  }
  if (count < SIDE_EDGE_ROWS || !(sum > 0)) return false;
  const double full = sum / count;
  const int rowCount = static_cast<int>(rows.size());
  // A dark row's brightest pixel stands above the background by the noise's
  // largest excursion: the median contrast of the dark rows away from the
  // run, which a faint share beyond the run's ends stands on.
  std::vector<double> dark;
  for (int r = 0; r < rowCount; ++r) {
    if (r >= first - 2 * SIDE_EDGE_ROWS && r <= last + 2 * SIDE_EDGE_ROWS) continue;
    const RowColumn& row = rows[static_cast<size_t>(r)];
    if (row.column < 0) dark.push_back(row.contrast);
  }
  double floor = 0;
  if (!dark.empty()) {
    std::nth_element(dark.begin(), dark.begin() + dark.size() / 2, dark.end());
    floor = dark[dark.size() / 2];
  }
  // The end row's share (a lit row of the run), and the dark row beyond's.
  const auto endShare = [&](int r) {
    const RowColumn& row = rows[static_cast<size_t>(r)];
    return std::fabs(row.centre - common) <= SIDE_COLUMN_SPREAD ? row.contrast / full : 1.0;
  };
  const auto beyondShare = [&](int r) {
    if (r < 0 || r >= rowCount) return 0.0;
    const RowColumn& row = rows[static_cast<size_t>(r)];
    if (row.column >= 0 || std::fabs(row.dimCentre - common) > SIDE_COLUMN_SPREAD) return 0.0;
    return std::max(0.0, std::min(1.0, (row.contrast - floor) / full));
  };
  const double firstShare = endShare(first), lastShare = endShare(last);
  const double above = beyondShare(first - 1), below = beyondShare(last + 1);
  *top = firstShare < SIDE_EDGE_WHOLE ? firstShare : 1 + above;
  *bottom = lastShare < SIDE_EDGE_WHOLE ? lastShare : 1 + below;
  *topLight = firstShare + above;
  *bottomLight = lastShare + below;
  return true;
}

// The mean of the values within a row of their median, and their standard
// deviation.
void centralMean(std::vector<double> values, double* mean, double* deviation) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  const double middle = values[values.size() / 2];
  double sum = 0, sum2 = 0;
  int count = 0;
  for (const double v : values) {
    if (std::fabs(v - middle) > 1) continue;
    sum += v;
    sum2 += v * v;
    ++count;
  }
  *mean = sum / count;
  *deviation = count > 1 ? std::sqrt(std::max(0.0, (sum2 - sum * *mean) / (count - 1))) : 0;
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
  std::vector<double> heights, edges;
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
    // A run that reaches the picture's top or bottom row is cut by the
    // picture: the laser on something behind the box (a wall), or a box not
    // in full view, neither of which shows the box's height.
    const bool cut = bestFirst == 0 || bestLast == rowCount - 1;
    if (bestNear < minRows || cut) {
      sides.strayRows += rowCount;
      continue;
    }
    ++sides.framesSeen;
    runLengths.push_back(bestLast - bestFirst + 1);
    double top = 0, bottom = 0, topLight = 0, bottomLight = 0;
    if (edgeShares(rows, bestFirst, bestLast, common, &top, &bottom, &topLight, &bottomLight)) {
      // The run's rows between its end rows, plus the ends' shares.
      heights.push_back(bestLast - bestFirst - 1 + top + bottom);
      edges.push_back((topLight + bottomLight) / 2);
    }
    for (int r = 0; r < rowCount; ++r) {
      const double column = rows[static_cast<size_t>(r)].centre;
      if (r >= bestFirst && r <= bestLast && inside(column) &&
          std::fabs(column - common) <= SIDE_COLUMN_SPREAD) {
        sides.points.push_back(
            {static_cast<int>(f), r, column, rows[static_cast<size_t>(r)].column});
      } else {
        ++sides.strayRows;
      }
    }
  }
  // Quantisation too coarse to read the shares, or unknown.
  sides.coarseJpeg = !(scan.jpegQuality >= SIDE_SHARES_MIN_QUALITY);
  sides.jpegQuality = scan.jpegQuality;
  if (!runLengths.empty()) {
    std::nth_element(runLengths.begin(), runLengths.begin() + runLengths.size() / 2,
                     runLengths.end());
    sides.heightRows = runLengths[runLengths.size() / 2];
    sides.heightSigmaRows = sides.coarseJpeg ? SIDE_HEIGHT_COARSE_SIGMA : SIDE_HEIGHT_WHOLE_SIGMA;
  }
  if (!heights.empty() && !sides.coarseJpeg) {
    double edge = 0, spread = 0;
    centralMean(edges, &edge, &spread);
    sides.edgeShares = edge < SIDE_EDGE_PARTIAL;
  }
  if (sides.edgeShares) {
    double height = 0, spread = 0;
    centralMean(heights, &height, &spread);
    sides.heightRows = height;
    sides.heightSigmaRows =
        std::max(SIDE_HEIGHT_MIN_SIGMA, spread / std::sqrt(static_cast<double>(heights.size())));
  }
  return sides;
}
