#include "camera/scanner_camera.h"

#include <cmath>

Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(double s, const Vec3& a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(const Vec3& a) { return std::sqrt(dot(a, a)); }
Vec3 unit(const Vec3& a) {
  const double length = norm(a);
  return length > 0 ? (1 / length) * a : Vec3{};
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// OpenCV's distortion of an undistorted normalised point (x, y), and its
// Jacobian where asked for.
struct Distorted {
  double x, y;
  double dxdx, dxdy, dydx, dydy;
};
Distorted distort(const PinholeCamera& c, double x, double y) {
  const double r2 = x * x + y * y;
  const double radial = 1 + r2 * (c.k1 + r2 * (c.k2 + r2 * c.k3));
  const double dRadial = c.k1 + r2 * (2 * c.k2 + r2 * 3 * c.k3);  // d radial / d r2
  Distorted d;
  d.x = x * radial + 2 * c.p1 * x * y + c.p2 * (r2 + 2 * x * x);
  d.y = y * radial + c.p1 * (r2 + 2 * y * y) + 2 * c.p2 * x * y;
  d.dxdx = radial + 2 * x * x * dRadial + 2 * c.p1 * y + 6 * c.p2 * x;
  d.dxdy = 2 * x * y * dRadial + 2 * c.p1 * x + 2 * c.p2 * y;
  d.dydx = 2 * x * y * dRadial + 2 * c.p1 * x + 2 * c.p2 * y;
  d.dydy = radial + 2 * y * y * dRadial + 6 * c.p1 * y + 2 * c.p2 * x;
  return d;
}

// Whether the lens's radial distortion grows monotonically out to radius r
// (normalised), so that a point there has one pixel and the pixel one ray:
// beyond the first turn of r (1 + k1 r^2 + k2 r^4 + k3 r^6) a lens model
// folds back, and the points it gives there are not the camera's.
bool radialMonotonic(const PinholeCamera& c, double r) {
  const int steps = 64;
  for (int i = 1; i <= steps; ++i) {
    const double s = r * i / steps, s2 = s * s;
    // d/ds of s (1 + k1 s^2 + k2 s^4 + k3 s^6)
    const double slope = 1 + s2 * (3 * c.k1 + s2 * (5 * c.k2 + s2 * 7 * c.k3));
    if (!(slope > 0)) return false;
  }
  return true;
}

}  // namespace

bool pixelFromCamera(const PinholeCamera& camera, const Vec3& point, double* u, double* v) {
  if (!(point.z > 0)) return false;
  if (!radialMonotonic(camera, std::hypot(point.x, point.y) / point.z)) return false;
  const Distorted d = distort(camera, point.x / point.z, point.y / point.z);
  *u = camera.fx * d.x + camera.cx;
  *v = camera.fy * d.y + camera.cy;
  return std::isfinite(*u) && std::isfinite(*v);
}

bool cameraFromPixel(const PinholeCamera& camera, double u, double v, Vec3* ray) {
  if (!(camera.fx > 0) || !(camera.fy > 0)) return false;
  const double xd = (u - camera.cx) / camera.fx, yd = (v - camera.cy) / camera.fy;
  if (!std::isfinite(xd) || !std::isfinite(yd)) return false;
  // Newton's steps on distort(x, y) = (xd, yd) from the distorted point; a
  // lens within its field is close to the identity there, so a handful of
  // steps settle.
  double x = xd, y = yd;
  for (int step = 0; step < 50; ++step) {
    const Distorted d = distort(camera, x, y);
    const double ex = d.x - xd, ey = d.y - yd;
    const double errorPixels = std::hypot(ex * camera.fx, ey * camera.fy);
    if (errorPixels <= 1e-9) {
      if (!radialMonotonic(camera, std::hypot(x, y))) return false;
      *ray = {x, y, 1};
      return true;
    }
    const double det = d.dxdx * d.dydy - d.dxdy * d.dydx;
    if (!(std::fabs(det) > 1e-12)) return false;
    x -= (d.dydy * ex - d.dxdy * ey) / det;
    y -= (d.dxdx * ey - d.dydx * ex) / det;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
  }
  return false;
}

bool tableFrame(const ScannerCamera& scanner, TableFrame* frame) {
  const Vec3 direction = unit(scanner.axis.direction);
  const Vec3 normal = unit(scanner.laser.normal);
  if (norm(direction) == 0 || norm(normal) == 0) return false;
  // Up is against the camera's y, which points down the picture.
  frame->counterClockwise = direction.y <= 0;
  frame->zAxis = frame->counterClockwise ? direction : -1.0 * direction;
  // The laser plane's horizontal direction: in the plane and across the axis.
  const Vec3 trace = cross(frame->zAxis, normal);
  if (!(norm(trace) >= std::sin(kPi / 180))) return false;
  // The origin: the axis's point nearest to the camera's centre (0, 0, 0).
  const Vec3& p = scanner.axis.point;
  frame->origin = p - dot(p, frame->zAxis) * frame->zAxis;
  // y points away from the camera's side of the axis.
  frame->yAxis = unit(trace);
  if (dot(Vec3{} - frame->origin, frame->yAxis) > 0) frame->yAxis = -1.0 * frame->yAxis;
  frame->xAxis = cross(frame->yAxis, frame->zAxis);
  return true;
}

Vec3 tableFromCamera(const TableFrame& frame, const Vec3& point) {
  const Vec3 d = point - frame.origin;
  return {dot(d, frame.xAxis), dot(d, frame.yAxis), dot(d, frame.zAxis)};
}

Vec3 cameraFromTable(const TableFrame& frame, const Vec3& point) {
  return frame.origin + point.x * frame.xAxis + point.y * frame.yAxis + point.z * frame.zAxis;
}

double frameTurnRad(int frameIndex, int frameCount) {
  return frameCount > 0 ? frameIndex * (2 * kPi / frameCount) : 0;
}

bool triangulate(const ScannerCamera& scanner, const TableFrame& frame, double u, double v,
                 int frameIndex, int frameCount, Vec3* objectPoint) {
  Vec3 ray;
  if (!cameraFromPixel(scanner.camera, u, v, &ray)) return false;
  const double along = dot(scanner.laser.normal, ray);
  if (!(std::fabs(along) >= LASER_RAY_MIN_SINE * norm(ray))) return false;
  const double t = scanner.laser.offset / along;
  if (!(t > 0) || !std::isfinite(t)) return false;
  const Vec3 table = tableFromCamera(frame, t * ray);
  // The object stood turned back by the frame's turn: a point the table has
  // carried round by +turn (counter-clockwise) was at -turn at frame 0.
  const double turn = frameTurnRad(frameIndex, frameCount);
  const double back = frame.counterClockwise ? -turn : turn;
  const double c = std::cos(back), s = std::sin(back);
  *objectPoint = {c * table.x - s * table.y, s * table.x + c * table.y, table.z};
  return true;
}
