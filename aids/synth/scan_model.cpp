#include "aids/synth/scan_model.h"

#include <cmath>

#include "profile/triangle.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The program's degree-to-radian factor, as the double it multiplies by.
const double kDegToRad = static_cast<double>(DEG_TO_RAD);

}  // namespace

ScanGeometry scanGeometry(const ScanSettings& s, int width, int height, int frames) {
  return {s.CAMERA_HFOV, s.CAMERA_VFOV, s.CAMERA_DISTANCE, s.LASER_OFFSET, s.POINT_SKIP, width,
          height,        frames};
}

double frameAngleRad(int frame, int frames) {
  // As the program turns its points: the step first, all in float.
  const float stepDeg = 360.0f / static_cast<float>(frames);
  const float thetaDeg = static_cast<float>(frame) * stepDeg;
  return static_cast<double>(thetaDeg * DEG_TO_RAD);
}

double rowHeight(const ScanGeometry& g, double imageRow) {
  const int rows = g.height / g.pointSkip;
  const double halfVfov = std::atan(static_cast<double>(g.vfovDeg * DEG_TO_RAD / 2));
  return (halfVfov + halfVfov) * static_cast<double>(g.cameraDistance) * (imageRow / g.pointSkip) /
         static_cast<double>(static_cast<float>(rows));
}

double columnAngleDeg(const ScanGeometry& g, double column) {
  return (0.5 - column / g.width) * g.hfovDeg;
}

double angleColumn(const ScanGeometry& g, double alphaDeg) {
  return (0.5 - alphaDeg / g.hfovDeg) * g.width;
}

double angleRho(const ScanGeometry& g, double alphaDeg) {
  const double thirdDeg = 180 - (alphaDeg + g.laserOffsetDeg);
  return g.cameraDistance * std::sin(alphaDeg * kDegToRad) / std::sin(thirdDeg * kDegToRad);
}

double rhoAngleDeg(const ScanGeometry& g, double rho) {
  // The plain triangle's answer, tan a = rho sin L / (D - rho cos L), then
  // Newton steps on the program's own formula (its shortened degree factor
  // makes 180 degrees a hair less than pi).
  const double offsetRad = g.laserOffsetDeg * kDegToRad;
  double alphaDeg =
      std::atan2(rho * std::sin(offsetRad), g.cameraDistance - rho * std::cos(offsetRad)) /
      kDegToRad;
  const double step = 1e-4;
  for (int i = 0; i < 4; ++i) {
    const double slope = (angleRho(g, alphaDeg + step) - angleRho(g, alphaDeg - step)) / (2 * step);
    if (!(std::fabs(slope) > 0)) break;
    alphaDeg -= (angleRho(g, alphaDeg) - rho) / slope;
  }
  return alphaDeg;
}

double rhoColumn(const ScanGeometry& g, double rho) { return angleColumn(g, rhoAngleDeg(g, rho)); }

double columnRho(const ScanGeometry& g, double column) {
  return angleRho(g, columnAngleDeg(g, column));
}

void cameraPosition(const ScanGeometry& g, double thetaRad, double* x, double* y) {
  // The laser line points along (sin theta, cos theta); the camera line is
  // LASER_OFFSET short of it.
  const double bearing = thetaRad - g.laserOffsetDeg * kDegToRad;
  *x = g.cameraDistance * std::sin(bearing);
  *y = g.cameraDistance * std::cos(bearing);
}

void cameraRay(const ScanGeometry& g, double thetaRad, double column, double* dirX, double* dirY) {
  // From the camera towards the axis, turned by the column's angle towards
  // the laser line's near side.
  const double bearing =
      thetaRad - g.laserOffsetDeg * kDegToRad + kPi - columnAngleDeg(g, column) * kDegToRad;
  *dirX = std::sin(bearing);
  *dirY = std::cos(bearing);
}

StripeSample stripeSample(const Shape& shape, const ScanGeometry& g, double wallDistance, int frame,
                          double imageRow) {
  StripeSample sample;
  sample.z = rowHeight(g, imageRow);
  const double thetaRad = frameAngleRad(frame, g.frames);
  const double ux = std::sin(thetaRad), uy = std::cos(thetaRad);
  const double distance = g.cameraDistance;

  // The laser comes in along its line from the camera's side.
  RayHit hit;
  if (intersectHorizontalRay(shape, distance * ux, distance * uy, sample.z, -ux, -uy, &hit)) {
    sample.target = LaserTarget::kObject;
    sample.rho = distance - hit.t;
  } else if (wallDistance > 0) {
    sample.target = LaserTarget::kWall;
    sample.rho = -wallDistance / std::cos(g.laserOffsetDeg * kDegToRad);
  } else {
    return sample;
  }

  // The camera sees the lit point unless the object stands in between.
  double cx, cy;
  cameraPosition(g, thetaRad, &cx, &cy);
  const double vx = sample.rho * ux - cx, vy = sample.rho * uy - cy;
  const double length = std::hypot(vx, vy);
  const bool hidden =
      intersectHorizontalRay(shape, cx, cy, sample.z, vx / length, vy / length, &hit) &&
      hit.t < length * (1 - 1e-9);
  sample.column = rhoColumn(g, sample.rho);
  sample.seen = !hidden && sample.column >= 0 && sample.column <= g.width - 1;
  return sample;
}
