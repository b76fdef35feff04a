/*
 * Checks a reconstructed cloud against the known shape it was scanned from. readCloud takes the
 * positions from ASCII PLY text, and measureAccuracy pairs each point, by its index alone, with
 * the window of frames and rows averaged into it. It recomputes that window's ideal samples,
 * derives from them how far off the point may be, and compares this with its actual distance from
 * the surface.
 */
#include "tools/synth/accuracy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

bool readCloud(const std::string& plyText, std::vector<CloudPoint>* points, std::string* error) {
  std::istringstream in(plyText);
  std::string line;
  long long vertices = -1;
  bool ended = false;
  if (!std::getline(in, line) || line != "ply") {
    *error = "not a PLY file";
    return false;
  }
  while (std::getline(in, line)) {
    // 15 is the length of "element vertex ", so the count is read from just after it.
    if (line.rfind("element vertex ", 0) == 0) vertices = std::atoll(line.c_str() + 15);
    if (line == "end_header") {
      ended = true;
      break;
    }
  }
  if (!ended || vertices < 0) {
    *error = "PLY header without a vertex count or end_header";
    return false;
  }
  points->clear();
  for (long long v = 0; v < vertices; ++v) {
    CloudPoint p;
    if (!std::getline(in, line) ||
        std::sscanf(line.c_str(), "%lf %lf %lf", &p.x, &p.y, &p.z) != 3) {
      *error = "PLY vertex " + std::to_string(v) + " missing or unreadable";
      return false;
    }
    points->push_back(p);
  }
  return true;
}

bool measureAccuracy(const Shape& shape, const ScanGeometry& g, double wallDistance, int horizAvg,
                     int vertAvg, const std::vector<CloudPoint>& cloud, AccuracyFigures* figures,
                     std::string* error) {
  const int rows = g.height / g.pointSkip;
  const size_t groups = static_cast<size_t>(g.frames / horizAvg);
  const size_t rowGroups = static_cast<size_t>(rows / vertAvg);
  // A different size would pair points with the wrong windows. With no row groups only an empty
  // cloud passes, so the division by rowGroups below is not reached.
  if (cloud.size() != groups * rowGroups) {
    *error = "the cloud has " + std::to_string(cloud.size()) + " points, the windows give " +
             std::to_string(groups * rowGroups);
    return false;
  }
  AccuracyFigures f;
  f.vertices = cloud.size();
  double sumSquares = 0, sumSquarePixels = 0;
  for (size_t v = 0; v < cloud.size(); ++v) {
    // Points run through all row groups of one frame group before the next: with 10 row groups,
    // point 23 is group 2, row group 3.
    const int group = static_cast<int>(v / rowGroups), rowGroup = static_cast<int>(v % rowGroups);
    double meanX = 0, meanY = 0, meanZ = 0, sampleError = 0, pixelSize = 0;
    bool onObject = true;
    for (int k = 0; k < horizAvg && onObject; ++k) {
      const int frame = group * horizAvg + k;
      const double thetaRad = frameAngleRad(frame, g.frames);
      for (int l = 0; l < vertAvg && onObject; ++l) {
        const int row = rowGroup * vertAvg + l;
        const StripeSample s = stripeSample(shape, g, wallDistance, frame, row * g.pointSkip);
        // One sample that misses the object or is not seen excludes the whole point, and the
        // partial sums are dropped.
        onObject = s.target == LaserTarget::kObject && s.seen;
        meanX += s.rho * std::sin(thetaRad);
        meanY += s.rho * std::cos(thetaRad);
        meanZ += s.z;
        sampleError =
            std::max({sampleError, std::fabs(columnRho(g, s.column + COLUMN_ERROR) - s.rho),
                      std::fabs(columnRho(g, s.column - COLUMN_ERROR) - s.rho)});
        pixelSize += std::fabs(columnRho(g, s.column + 0.5) - columnRho(g, s.column - 0.5));
      }
    }
    if (!onObject) continue;
    const double n = static_cast<double>(horizAvg) * vertAvg;
    // The mean of points on a curved surface lies off it, so even ideal samples give a distance;
    // the bound has to allow for that.
    const double averaging = std::fabs(surfaceDistance(shape, meanX / n, meanY / n, meanZ / n));
    const double bound = averaging + sampleError + ROUNDING_ERROR;
    const double distance = std::fabs(surfaceDistance(shape, cloud[v].x, cloud[v].y, cloud[v].z));
    // pixelSize / n is the mean change in rho across one pixel column.
    const double pixels = distance / (pixelSize / n);
    ++f.checked;
    sumSquares += distance * distance;
    sumSquarePixels += pixels * pixels;
    f.maxDistance = std::max(f.maxDistance, distance);
    f.maxPixels = std::max(f.maxPixels, pixels);
    f.maxBound = std::max(f.maxBound, bound);
    f.worstShare = std::max(f.worstShare, distance / bound);
    if (distance > bound) ++f.overBound;
  }
  // With no point checked, the means would divide by zero.
  if (f.checked > 0) {
    f.rmsDistance = std::sqrt(sumSquares / f.checked);
    f.rmsPixels = std::sqrt(sumSquarePixels / f.checked);
  }
  *figures = f;
  return true;
}
