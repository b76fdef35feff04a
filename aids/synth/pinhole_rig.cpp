#include "aids/synth/pinhole_rig.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180;
// The largest undistorted normalised radius looked at (84 degrees off the
// optical axis): a lens that does not fold before it is taken as folding
// there.
constexpr double kLargestRadius = 10;

// OpenCV's radial distortion of an undistorted normalised radius, and its
// slope.
double distortedRadius(const PinholeCamera& c, double r) {
  const double r2 = r * r;
  return r * (1 + r2 * (c.k1 + r2 * c.k2));
}
double distortionSlope(const PinholeCamera& c, double r) {
  const double r2 = r * r;
  return 1 + r2 * (3 * c.k1 + r2 * 5 * c.k2);
}

// The first radius where the distortion stops growing: sampled, then
// bisected (both bounded).
double foldRadius(const PinholeCamera& c) {
  const int samples = 4096;
  double below = 0;
  for (int i = 1; i <= samples; ++i) {
    const double r = kLargestRadius * i / samples;
    if (!(distortionSlope(c, r) > 0)) {
      double above = r;
      for (int step = 0; step < 80; ++step) {
        const double middle = (below + above) / 2;
        (distortionSlope(c, middle) > 0 ? below : above) = middle;
      }
      return below;
    }
    below = r;
  }
  return kLargestRadius;
}

// The undistorted radius of a distorted one below the fold: Newton's steps
// kept inside the bracket [0, fold], bisecting where a step leaves it.
double undistortedRadius(const PinholeRig& rig, double rd) {
  const PinholeCamera& c = rig.camera;
  if (c.k1 == 0 && c.k2 == 0) return rd;
  double low = 0, high = rig.foldRadius;
  double r = std::fmin(rd, high);
  for (int step = 0; step < 100; ++step) {
    const double h = distortedRadius(c, r) - rd;
    if (h == 0) break;
    (h < 0 ? low : high) = r;
    double next = r - h / distortionSlope(c, r);
    if (!(next > low && next < high)) next = (low + high) / 2;
    const double change = std::fabs(next - r);
    r = next;
    if (change <= 1e-16 * (1 + r)) break;
  }
  return r;
}

}  // namespace

Vec3 cameraFromWorld(const PinholeRig& rig, const Vec3& world) {
  const Vec3 d = world - rig.centre;
  return {dot(d, rig.xAxis), dot(d, rig.yAxis), dot(d, rig.zAxis)};
}

bool makePinholeRig(const PinholeOptions& options, double hfovDeg, double distance,
                    double laserOffsetDeg, int width, int height, double objectHeight,
                    double stripeSigmaPx, PinholeRig* rig, std::string* error) {
  PinholeCamera& c = rig->camera;
  c = PinholeCamera{};
  c.width = width;
  c.height = height;
  c.fx = (width / 2.0) / std::tan(hfovDeg * kDegToRad / 2);
  c.fy = c.fx;
  c.cx = (width - 1) / 2.0 + options.principalX;
  c.cy = (height - 1) / 2.0 + options.principalY;
  c.k1 = options.k1;
  c.k2 = options.k2;
  rig->foldRadius = foldRadius(c);
  rig->foldDistorted = distortedRadius(c, rig->foldRadius);
  // Every corner of the picture must have its ray.
  for (const double u : {-0.5, width - 0.5}) {
    for (const double v : {-0.5, height - 0.5}) {
      const double rd = std::hypot((u - c.cx) / c.fx, (v - c.cy) / c.fy);
      if (!(rd < rig->foldDistorted)) {
        *error = "the lens distortion (--k1, --k2) folds back inside the picture";
        return false;
      }
    }
  }
  const double laserRad = laserOffsetDeg * kDegToRad;
  const double cameraHeight = options.heightGiven ? options.cameraHeight : objectHeight / 2;
  rig->centre = {distance * std::sin(laserRad), -distance * std::cos(laserRad), cameraHeight};
  // Looking horizontally at the axis, then pitched down by the tilt; no roll.
  const Vec3 level = {-std::sin(laserRad), std::cos(laserRad), 0};
  const double tiltRad = options.tiltDeg * kDegToRad;
  rig->xAxis = cross(level, Vec3{0, 0, 1});
  rig->zAxis = std::cos(tiltRad) * level + std::sin(tiltRad) * Vec3{0, 0, -1};
  rig->yAxis = cross(rig->zAxis, rig->xAxis);
  // The sheet leans about the y axis through its point at the camera's
  // height; its source stands on the camera's side, DISTANCE out.
  const double leanRad = options.laserTiltDeg * kDegToRad;
  rig->laserNormal = {std::cos(leanRad), 0, -std::sin(leanRad)};
  rig->laserPoint = {options.laserShift, 0, cameraHeight};
  rig->laserSource = {options.laserShift, -distance, cameraHeight};
  rig->laserSigma = stripeSigmaPx * distance / c.fx;
  return true;
}

bool pixelRay(const PinholeRig& rig, double u, double v, Vec3* direction) {
  const PinholeCamera& c = rig.camera;
  const double xd = (u - c.cx) / c.fx, yd = (v - c.cy) / c.fy;
  const double rd = std::sqrt(xd * xd + yd * yd);
  double x = xd, y = yd;
  if (rd > 0) {
    if (!(rd < rig.foldDistorted)) return false;
    const double scale = undistortedRadius(rig, rd) / rd;
    x = xd * scale;
    y = yd * scale;
  }
  *direction = unit(x * rig.xAxis + y * rig.yAxis + rig.zAxis);
  return true;
}

ScannerCamera rigScanner(const PinholeRig& rig, const std::string& unitName) {
  ScannerCamera scanner;
  scanner.camera = rig.camera;
  const Vec3 origin = cameraFromWorld(rig, Vec3{});
  const auto turn = [&](const Vec3& d) {
    return Vec3{dot(d, rig.xAxis), dot(d, rig.yAxis), dot(d, rig.zAxis)};
  };
  scanner.axis.point = origin;
  scanner.axis.direction = turn(Vec3{0, 0, -1});
  scanner.laser.normal = turn(rig.laserNormal);
  scanner.laser.offset = dot(scanner.laser.normal, cameraFromWorld(rig, rig.laserPoint));
  scanner.unit = unitName;
  return scanner;
}
