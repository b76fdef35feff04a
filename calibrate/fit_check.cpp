#include "calibrate/fit_check.h"

#include <cmath>

#include "profile/column_point.h"

bool checkWithProgram(const ScanSettings& settings, const FitProblem& problem, const BoxFit& fit,
                      ProgramCheck* check, std::string*) {
  const std::vector<SidePoint>& points = problem.sides.points;
  double sum2 = 0, centreSum2 = 0;
  // The fitted turn's cosine and sine, once for every point (the same
  // values the outline would take for each).
  const double c = std::cos(fit.pose.turnRad), s = std::sin(fit.pose.turnRad);
  const double halfX = problem.box.width / 2, halfY = problem.box.depth / 2;
  size_t i = 0;
  while (i < points.size()) {
    const int frame = points[i].frame;
    const FrameModel model = frameModel(static_cast<size_t>(problem.width), problem.rowCount, frame,
                                        problem.frameCount, settings);
    for (; i < points.size() && points[i].frame == frame; ++i) {
      if (!fit.kept[i]) continue;
      const ColumnPoint centre =
          columnPoint(model, settings, static_cast<float>(points[i].column), points[i].row);
      const double centreDistance =
          outlineDistance(static_cast<double>(centre.x), static_cast<double>(centre.y), fit.pose, c,
                          s, halfX, halfY) /
          fit.pixelLength[i];
      centreSum2 += centreDistance * centreDistance;
      // The program's own point of the row, as its frame path places it
      // (pointsFromHits): its whole-pixel column through the same steps.
      const ColumnPoint p =
          columnPoint(model, settings, static_cast<float>(points[i].wholeColumn), points[i].row);
      const double d = outlineDistance(static_cast<double>(p.x), static_cast<double>(p.y), fit.pose,
                                       c, s, halfX, halfY);
      const double r = d / fit.pixelLength[i];
      sum2 += r * r;
      check->x.push_back(p.x);
      check->y.push_back(p.y);
      ++check->points;
    }
  }
  check->rmsPixels = check->points > 0 ? std::sqrt(sum2 / check->points) : 0;
  check->centreRmsPixels = check->points > 0 ? std::sqrt(centreSum2 / check->points) : 0;
  return true;
}
