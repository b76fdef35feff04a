#include "calibrate/lit_points.h"

#include <algorithm>
#include <cmath>

#include "calibrate/box_sides.h"
#include "profile/stripe.h"

namespace {

struct Run {
  int first, last, rows;
};

// The runs of a frame's lit rows (see LIT_RUN_STEP); the stripe within
// STRIPE_WINDOW of the picture's edge, which cuts it, is not lit here.
std::vector<Run> frameRuns(const std::vector<RowColumn>& rows, int width, int minRows) {
  std::vector<Run> runs;
  const int rowCount = static_cast<int>(rows.size());
  Run run = {-1, -2, 0};
  const auto close = [&]() {
    if (run.rows >= minRows && run.first > 0 && run.last < rowCount - 1) runs.push_back(run);
  };
  for (int r = 0; r < rowCount; ++r) {
    const RowColumn& row = rows[static_cast<size_t>(r)];
    if (row.column < 0 || row.centre < STRIPE_WINDOW || row.centre > width - 1 - STRIPE_WINDOW) {
      continue;
    }
    const bool joins = run.rows > 0 && r - run.last <= SIDE_MAX_GAP + 1 &&
                       std::fabs(row.centre - rows[static_cast<size_t>(run.last)].centre) <=
                           LIT_RUN_STEP * (r - run.last);
    if (!joins) {
      close();
      run = {r, r, 0};
    }
    run.last = r;
    ++run.rows;
  }
  close();
  return runs;
}

// The median contrast of the frame's dark rows away from the run: what a
// dark row's brightest pixel stands above its background by noise alone.
double darkFloor(const std::vector<RowColumn>& rows, const Run& run) {
  std::vector<double> dark;
  for (size_t r = 0; r < rows.size(); ++r) {
    const int row = static_cast<int>(r);
    if (row >= run.first - 2 * SIDE_EDGE_ROWS && row <= run.last + 2 * SIDE_EDGE_ROWS) continue;
    if (rows[r].column < 0) dark.push_back(rows[r].contrast);
  }
  if (dark.empty()) return 0;
  std::nth_element(dark.begin(), dark.begin() + static_cast<std::ptrdiff_t>(dark.size() / 2),
                   dark.end());
  return dark[dark.size() / 2];
}

// Where the run's end at `end` (its first or last row; step -1 beyond the
// first, +1 beyond the last) meets the object's edge, in rows, and the
// stripe's centre there. The row the edge crosses catches the covered share
// of a full row's light; JPEG's smoothing moves a little of an end row's
// light into the row beyond, so the end row and the row beyond it are read
// together: their shares add up to the rows the object covers from the
// end row's far side. False where the end is not an edge: the rows beyond
// it are not dark, or the run is too short for its full rows.
bool edgeRow(const std::vector<RowColumn>& rows, const Run& run, int step, double floor,
             double* edge, double* centre) {
  const int end = step < 0 ? run.first : run.last;
  const int rowCount = static_cast<int>(rows.size());
  const int beyond = end + step, further = end + 2 * step;
  if (beyond < 0 || beyond >= rowCount || further < 0 || further >= rowCount) return false;
  if (rows[static_cast<size_t>(beyond)].column >= 0) return false;
  if (rows[static_cast<size_t>(further)].column >= 0) return false;
  if (run.last - run.first + 1 < 2 * (SIDE_EDGE_ROWS + LIT_FULL_ROWS)) return false;

  // The full rows' contrast, and a line through the centres near the end.
  double full = 0;
  int fullCount = 0;
  double sumV = 0, sumU = 0, sumVV = 0, sumVU = 0;
  int lineCount = 0;
  for (int k = 0; k < SIDE_EDGE_ROWS + LIT_FULL_ROWS || k < LIT_LINE_ROWS; ++k) {
    const int r = end - step * k;
    const RowColumn& row = rows[static_cast<size_t>(r)];
    if (row.column < 0) continue;
    if (k >= SIDE_EDGE_ROWS && k < SIDE_EDGE_ROWS + LIT_FULL_ROWS) {
      full += row.contrast;
      ++fullCount;
    }
    if (k < LIT_LINE_ROWS) {
      sumV += r;
      sumU += row.centre;
      sumVV += static_cast<double>(r) * r;
      sumVU += r * row.centre;
      ++lineCount;
    }
  }
  if (fullCount == 0 || !(full > 0) || lineCount < 2) return false;
  full /= fullCount;
  const RowColumn& endRow = rows[static_cast<size_t>(end)];
  const RowColumn& beyondRow = rows[static_cast<size_t>(beyond)];
  const double endShare = std::min(1.0, endRow.contrast / full);
  double beyondShare = 0;
  if (beyondRow.dimCentre >= 0 &&
      std::fabs(beyondRow.dimCentre - endRow.centre) <= SIDE_COLUMN_SPREAD) {
    beyondShare = std::max(0.0, std::min(1.0, (beyondRow.contrast - floor) / (full - floor)));
  }
  // The end row's far side lies half a row beyond its centre, away from the
  // object; the object covers endShare + beyondShare rows from there.
  const double covered = endShare + beyondShare;
  *edge = step < 0 ? end + 0.5 - covered : end - 0.5 + covered;
  const double meanV = sumV / lineCount, meanU = sumU / lineCount;
  const double spread = sumVV - sumV * meanV;
  const double slope = spread > 0 ? (sumVU - sumV * meanU) / spread : 0;
  *centre = meanU + slope * (*edge - meanV);
  return std::isfinite(*edge) && std::isfinite(*centre);
}

}  // namespace

LitPoints findLitPoints(const ScanColumns& scan, const ScannerCamera& scanner,
                        const TableFrame& table) {
  LitPoints lit;
  const int frameCount = static_cast<int>(scan.frames.size());
  const int minRows = std::max(SIDE_MIN_ROWS, scan.rowCount / 20);
  for (int f = 0; f < frameCount; ++f) {
    const std::vector<RowColumn>& rows = scan.frames[static_cast<size_t>(f)];
    const std::vector<Run> runs = frameRuns(rows, scan.width, minRows);
    int litRows = 0;
    for (const RowColumn& row : rows) litRows += row.column >= 0 ? 1 : 0;
    if (runs.empty()) {
      lit.dropped += litRows;
      continue;
    }
    ++lit.framesWithRuns;
    int placed = 0;
    const Run* longest = &runs[0];
    for (const Run& run : runs) {
      if (run.rows > longest->rows) longest = &run;
      for (int r = run.first; r <= run.last; ++r) {
        const RowColumn& row = rows[static_cast<size_t>(r)];
        if (row.column < 0) continue;
        Vec3 p;
        if (!triangulate(scanner, table, row.centre, r, f, frameCount, &p)) continue;
        lit.points.push_back(p);
        lit.frames.push_back(f);
        ++placed;
      }
    }
    lit.dropped += litRows - placed;

    const double floor = darkFloor(rows, *longest);
    double upperEdge = 0, upperCentre = 0, lowerEdge = 0, lowerCentre = 0;
    Vec3 upper, lower;
    if (edgeRow(rows, *longest, -1, floor, &upperEdge, &upperCentre) &&
        edgeRow(rows, *longest, 1, floor, &lowerEdge, &lowerCentre) &&
        triangulate(scanner, table, upperCentre, upperEdge, f, frameCount, &upper) &&
        triangulate(scanner, table, lowerCentre, lowerEdge, f, frameCount, &lower)) {
      // The picture's upper edge is the object's top for an upright camera;
      // the heights keep their order in z either way.
      lit.heights.push_back(std::fabs(upper.z - lower.z));
      lit.upperZ.push_back(std::max(upper.z, lower.z));
      lit.lowerZ.push_back(std::min(upper.z, lower.z));
    }
  }
  return lit;
}
