/*
 * Recomputes from the scan's model where the samples of each averaging window truly lie, and holds
 * the cloud's points against that. measureAccuracy walks the cloud group by group, loads a group's
 * color images when it enters the group, and takes each window's mean point and bound from
 * windowTruth. Windows with a sample off the object count in neither the distance nor the colour
 * figures. Both functions map a window to frames and image rows by the same formulas, which must
 * stay in step. The caller's figures are set only on success.
 */
#include "aids/synth/accuracy.h"

#include <algorithm>
#include <cmath>

#include "aids/synth/render.h"
#include "image/jpeg.h"
#include "scan/frame_names.h"
#include "scan/message_text.h"

namespace {

// True when the scene shows one checker cell all around the stripe centre of
// a sample, CELL_MARGIN pixels across and down.
bool insideCell(const Shape& shape, const ScanGeometry& g, double wallDistance, int frame,
                const StripeSample& s, double imageRow, int cell) {
  const double offsets[][2] = {
      {-CELL_MARGIN, 0}, {CELL_MARGIN, 0}, {0, -CELL_MARGIN}, {0, CELL_MARGIN}};
  // Without this, four probes that all gave the same negative value would pass as a cell. The
  // centre is not probed again, since the caller took `cell` from it.
  if (cell < 0) return false;
  for (const auto& offset : offsets) {
    if (viewScene(shape, g, wallDistance, frame, s.column + offset[0], imageRow + offset[1]).cell !=
        cell)
      return false;
  }
  return true;
}

}  // namespace

WindowTruth windowTruth(const ScanRecord& scan, int group, int rowGroup) {
  const ScanGeometry& g = scan.geometry;
  WindowTruth truth;
  double sampleError = 0, pixelSize = 0, largestRho = 0;
  for (int k = 0; k < scan.horizAvg; ++k) {
    const int frame = group * scan.horizAvg + k;
    const double thetaRad = frameAngleRad(frame, g.frames);
    for (int l = 0; l < scan.vertAvg; ++l) {
      // With vertAvg 2 and pointSkip 5, row group 3 and l = 1 give image row (3 * 2 + 1) * 5 = 35.
      const int imageRow = (rowGroup * scan.vertAvg + l) * g.pointSkip;
      const StripeSample s = stripeSample(scan.shape, g, scan.wallDistance, frame, imageRow);
      // One sample off the object spoils the whole window: a fresh WindowTruth drops the sums so
      // far and leaves onObject false.
      if (s.target != LaserTarget::kObject || !s.seen) return WindowTruth{};
      truth.x += s.rho * std::sin(thetaRad);
      truth.y += s.rho * std::cos(thetaRad);
      truth.z += s.z;
      largestRho = std::max(largestRho, std::fabs(s.rho));
      // Both sides are tried because a column's step in rho need not be equal left and right. The
      // largest over the samples is kept, as the mean of several shifts cannot exceed the largest
      // of them.
      sampleError = std::max({sampleError, std::fabs(columnRho(g, s.column + COLUMN_ERROR) - s.rho),
                              std::fabs(columnRho(g, s.column - COLUMN_ERROR) - s.rho)});
      pixelSize += std::fabs(columnRho(g, s.column + 0.5) - columnRho(g, s.column - 0.5));
    }
  }
  const double n = static_cast<double>(scan.horizAvg) * scan.vertAvg;
  truth.onObject = true;
  truth.x /= n;
  truth.y /= n;
  truth.z /= n;
  truth.pixelSize = pixelSize / n;
  // Measured from the mean point, so the sums must have been divided by n already. It is zero only
  // where the mean itself lies on the surface.
  const double averaging = std::fabs(surfaceDistance(scan.shape, truth.x, truth.y, truth.z));
  truth.bound = averaging + sampleError + PRINT_ERROR + ANGLE_ERROR * largestRho;
  return truth;
}

bool measureAccuracy(const ScanRecord& scan, const std::vector<CloudPoint>& cloud,
                     AccuracyFigures* figures, std::string* error) {
  const Shape& shape = scan.shape;
  const ScanGeometry& g = scan.geometry;
  const int horizAvg = scan.horizAvg, vertAvg = scan.vertAvg;
  // Whole divisions drop incomplete windows: height 480 with pointSkip 5 gives 96 rows, and
  // vertAvg 10 makes 9 row groups of them, leaving 6 rows unused.
  const int rows = g.height / g.pointSkip;
  const size_t groups = static_cast<size_t>(g.frames / horizAvg);
  const size_t rowGroups = static_cast<size_t>(rows / vertAvg);
  // Also guards the division by rowGroups below: with no row groups only an empty cloud passes,
  // and the loop does not run.
  if (cloud.size() != groups * rowGroups) {
    *error = "the cloud has " + std::to_string(cloud.size()) + " points, the windows give " +
             std::to_string(groups * rowGroups);
    return false;
  }
  AccuracyFigures f;
  f.vertices = cloud.size();
  double sumSquares = 0, sumSquarePixels = 0, sumSquareColour = 0;
  std::vector<JPEG> colorImages(static_cast<size_t>(horizAvg));
  int loadedGroup = -1;
  for (size_t v = 0; v < cloud.size(); ++v) {
    // The row group runs fastest: with 9 row groups, point 20 is group 2, row group 2.
    const int group = static_cast<int>(v / rowGroups), rowGroup = static_cast<int>(v % rowGroups);
    if (group != loadedGroup) {
      for (int k = 0; k < horizAvg; ++k) {
        // File numbers count in steps of frameSkip, while the model takes the plain frame index:
        // frame 9 with frameSkip 2 is picture 18.
        const std::string name =
            scan.scanDir + "/" + colorImageName((group * horizAvg + k) * scan.frameSkip);
        if (!colorImages[k].load(name.c_str()) || colorImages[k].getWidth() != g.width ||
            colorImages[k].getHeight() != g.height) {
          *error = "cannot read the color image " + shownName(name) + " of the scan's size";
          return false;
        }
      }
      loadedGroup = group;
    }
    const WindowTruth truth = windowTruth(scan, group, rowGroup);
    if (!truth.onObject) continue;
    const double n = static_cast<double>(horizAvg) * vertAvg;
    double scene[3] = {0, 0, 0}, lowest[3] = {0, 0, 0}, highest[3] = {0, 0, 0};
    bool inCells = true;
    for (int k = 0; k < horizAvg; ++k) {
      const int frame = group * horizAvg + k;
      for (int l = 0; l < vertAvg; ++l) {
        const int imageRow = (rowGroup * vertAvg + l) * g.pointSkip;
        const StripeSample s = stripeSample(shape, g, scan.wallDistance, frame, imageRow);
        // The colours the detector can have read: the pixels near the centre.
        const int first = std::max(0, static_cast<int>(std::ceil(s.column - COLUMN_ERROR)));
        const int last =
            std::min(g.width - 1, static_cast<int>(std::floor(s.column + COLUMN_ERROR)));
        for (int c = 0; c < 3; ++c) {
          int low = 255, high = 0;
          for (int x = first; x <= last; ++x) {
            const uint32_t packed = colorImages[k].getPixel(x, imageRow);
            // Red sits in the top byte, so the shifts are 24, 16 and 8 for c = 0, 1 and 2.
            const int value = static_cast<int>((packed >> (24 - 8 * c)) & 0xff);
            low = std::min(low, value);
            high = std::max(high, value);
          }
          lowest[c] += low;
          highest[c] += high;
        }
        const SceneView view = viewScene(shape, g, scan.wallDistance, frame, s.column, imageRow);
        scene[0] += view.red;
        scene[1] += view.green;
        scene[2] += view.blue;
        // A sample near a cell's border takes the point out of the scene colour figures only; its
        // distance and colour range are still checked.
        inCells = inCells && insideCell(shape, g, scan.wallDistance, frame, s, imageRow, view.cell);
      }
    }
    const double bound = truth.bound;
    const double distance = std::fabs(surfaceDistance(shape, cloud[v].x, cloud[v].y, cloud[v].z));
    const double pixels = distance / truth.pixelSize;
    ++f.checked;
    sumSquares += distance * distance;
    sumSquarePixels += pixels * pixels;
    f.maxDistance = std::max(f.maxDistance, distance);
    f.maxPixels = std::max(f.maxPixels, pixels);
    f.maxBound = std::max(f.maxBound, bound);
    // The bound includes PRINT_ERROR, so it is above zero and the division is defined.
    f.worstShare = std::max(f.worstShare, distance / bound);
    if (distance > bound) ++f.overBound;

    // The written channel is the window's mean truncated: at least the whole
    // part of the lowest mean (less a float step), at most the highest mean.
    const int written[3] = {cloud[v].red, cloud[v].green, cloud[v].blue};
    bool colourFits = true;
    for (int c = 0; c < 3; ++c) {
      // Means from 100.6 to 103.2 admit 100 to 103. A lowest mean of exactly 100 admits 99 too,
      // for a float sum that fell just short before truncation.
      colourFits = colourFits && written[c] >= std::floor(lowest[c] / n - 1e-4) &&
                   written[c] <= highest[c] / n + 1e-4;
    }
    if (!colourFits) ++f.colourOverBound;
    if (!inCells) continue;
    double worstChannel = 0;
    for (int c = 0; c < 3; ++c) {
      const double difference = written[c] - scene[c] / n;
      // A third per channel makes rmsColour a figure per channel, comparable with maxColour, the
      // largest single channel's difference.
      sumSquareColour += difference * difference / 3;
      worstChannel = std::max(worstChannel, std::fabs(difference));
    }
    ++f.sceneChecked;
    f.maxColour = std::max(f.maxColour, worstChannel);
  }
  if (f.checked > 0) {
    f.rmsDistance = std::sqrt(sumSquares / f.checked);
    f.rmsPixels = std::sqrt(sumSquarePixels / f.checked);
  }
  if (f.sceneChecked > 0) f.rmsColour = std::sqrt(sumSquareColour / f.sceneChecked);
  *figures = f;
  return true;
}
