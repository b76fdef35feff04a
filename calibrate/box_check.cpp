/*
 * Measures a box from the lit points of a scan and compares it with the size given for it.
 * checkBox places the points in the table frame, fits a rectangle to their horizontal positions
 * for the width and depth, and averages the per-frame heights. Each stage depends on the one
 * before, so the first that fails fills in the refusal and returns, leaving the sizes at zero.
 * boxCheckText then formats the sizes of a check that was not refused.
 */
#include "calibrate/box_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "scan/message_text.h"

namespace {

// The arguments are doubles, so patterns need %.0f even for counts; an int passed in is converted.
// Arguments the pattern doesn't use are ignored, and text past 511 characters is cut.
std::string format(const char* pattern, double a, double b = 0, double c = 0) {
  char text[512];
  std::snprintf(text, sizeof text, pattern, a, b, c);
  return text;
}

// Takes a copy because nth_element reorders it. An even count gives the upper of the two middle
// values: of four, the third smallest. The values must not be empty.
double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                   values.end());
  return values[values.size() / 2];
}

}  // namespace

BoxCheck checkBox(const ScanColumns& scan, const ScannerCamera& scanner, const BoxSize& given) {
  BoxCheck check;
  TableFrame table;
  if (!tableFrame(scanner, &table)) {
    check.refusal =
        "the camera file's turntable axis and laser plane fix no table frame (the laser plane "
        "holds no vertical line)";
    return check;
  }
  const LitPoints lit = findLitPoints(scan, scanner, table);
  check.points = static_cast<int>(lit.points.size());
  check.frames = lit.framesWithRuns;
  const int frameCount = static_cast<int>(scan.frames.size());
  // A tenth of the frames, but never under the fixed minimum: 200 frames need 20, while 60 need 12
  // rather than 6.
  const int needed = std::max(CHECK_MIN_FRAMES, frameCount / 10);
  if (lit.framesWithRuns < needed) {
    check.refusal = format(
        "too few lit rows: %.0f of %.0f frames show the box (at least %.0f must): is there a box "
        "in the laser's and the camera's view?",
        lit.framesWithRuns, frameCount, needed);
    return check;
  }

  std::vector<PlanePoint> plane;
  plane.reserve(lit.points.size());
  // One entry per lit point in the same order, so that plane[i] still belongs to lit.frames[i]
  // when the sides are counted below.
  for (const Vec3& p : lit.points) plane.push_back({p.x, p.y});
  check.footprint = fitRectangle(plane);
  const RectangleFit& r = check.footprint;
  const double shorter = 2 * std::min(r.halfX, r.halfY);
  // With a shorter side of 0.08, the RMS may reach 0.0004; of 1000 points, at least 800 must be
  // kept.
  if (!r.found || r.kept < CHECK_MIN_KEPT * check.points || r.rms > CHECK_MAX_RMS_SHARE * shorter) {
    check.refusal = format(
        "the points do not show a box: the best rectangle keeps %.0f%% of them, %.2g from its "
        "sides (RMS)",
        r.found ? 100.0 * r.kept / std::max(check.points, 1) : 0.0, r.rms);
    return check;
  }

  // Each side seen in frames enough: a side that one or two frames show
  // may be another side's corner.
  std::vector<std::vector<int>> sideRows(RECTANGLE_SIDES, std::vector<int>(scan.frames.size(), 0));
  // The second term keeps the band from shrinking to almost nothing when the fit is very close.
  const double near = std::max(CHECK_SIDE_POINT_SPREAD * r.rms, RECTANGLE_KEEP_SHARE * shorter);
  for (size_t i = 0; i < plane.size(); ++i) {
    double d = 0;
    const int side = rectangleSide(r, plane[i], &d);
    if (std::fabs(d) <= near) {
      ++sideRows[static_cast<size_t>(side)][static_cast<size_t>(lit.frames[i])];
    }
  }
  for (int side = 0; side < RECTANGLE_SIDES; ++side) {
    int frames = 0;
    // Adds 1 for each frame with enough rows on this side.
    for (const int rows : sideRows[static_cast<size_t>(side)]) frames += rows >= SIDE_MIN_ROWS;
    if (frames < CHECK_MIN_SIDE_FRAMES) {
      // Sides 0 and 1 run along the rectangle's Y, so their length comes from halfY.
      const double length = 2 * (side < 2 ? r.halfY : r.halfX);
      check.refusal =
          format("the box's sides do not all show: one of them, %.3g long, shows in ", length) +
          counted(frames, "frame", "frames") +
          format(
              " (at least %.0f must); stand the box where the camera sees it in "
              "full over the whole turn, or take more frames",
              CHECK_MIN_SIDE_FRAMES);
      return check;
    }
  }

  if (static_cast<int>(lit.heights.size()) < CHECK_MIN_HEIGHT_FRAMES) {
    check.refusal =
        "the box's top and bottom edges show in " +
        counted(static_cast<long long>(lit.heights.size()), "frame", "frames") +
        format(
            " (at least %.0f must): is the whole box in the camera's view, its top and bottom "
            "inside the picture?",
            CHECK_MIN_HEIGHT_FRAMES);
    return check;
  }
  const double middle = median(lit.heights);
  double sum = 0, sum2 = 0;
  int count = 0;
  for (const double h : lit.heights) {
    // Drops outlying heights before averaging: around a median of 0.08, those from 0.0792 to
    // 0.0808 stay. A positive median always keeps itself, so count is at least 1 for the division
    // below.
    if (std::fabs(h - middle) > CHECK_HEIGHT_KEEP * middle) continue;
    sum += h;
    sum2 += h * h;
    ++count;
  }
  check.heightFrames = count;
  const double height = sum / count;
  // Sample standard deviation from the running sums; rounding can take the difference just below
  // zero, hence the max before the root.
  check.heightSpread =
      count > 1 ? std::sqrt(std::max(0.0, (sum2 - sum * height) / (count - 1))) : 0;

  // The longer measured side goes with the longer given one.
  const double longMeasured = 2 * std::max(r.halfX, r.halfY);
  // Given 0.05 wide and 0.08 deep, the shorter measured side becomes the width. Equal given sides
  // count the width as the longer.
  const bool widthLonger = given.width >= given.depth;
  check.size.width = widthLonger ? longMeasured : shorter;
  check.size.depth = widthLonger ? shorter : longMeasured;
  check.size.height = height;
  return check;
}

std::string boxCheckText(const BoxCheck& check, const BoxSize& given) {
  const struct {
    const char* name;
    double measured, truth;
  } lines[] = {{"width", check.size.width, given.width},
               {"depth", check.size.depth, given.depth},
               {"height", check.size.height, given.height}};
  std::string text;
  for (const auto& line : lines) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%s %.6g (given %g, %+.3f %%)\n", line.name, line.measured,
                  line.truth, 100 * (line.measured - line.truth) / line.truth);
    text += buffer;
  }
  return text;
}
