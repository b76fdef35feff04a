// The scanner's real camera: a pinhole with OpenCV's lens distortion, the
// turntable's axis and the laser plane, all in the camera's coordinates, and
// the triangulation of a stripe centre into the turned object's frame. This
// is the true-geometry path of the tools beside the program; the program
// itself keeps its own simplified model (profile/column_point.h).
//
// Frames and units:
// - camera: OpenCV's, x right, y down the picture, z along the optical axis;
//   lengths in `unit`, the unit the chessboard's squares were given in.
// - pixel: (u, v), u the column and v the row; the centre of pixel (c, r) is
//   (c, r), as OpenCV and the stripe finder count.
// - table: z up along the turntable's axis, the axis at x = y = 0, the origin
//   the axis's point nearest to the camera; y along the laser plane's trace
//   on the table, pointing away from the camera's side, x = y cross z. This
//   is the program's own cloud turned upright (its half turn about x), so
//   the points of the two paths lie over each other.
// - object: the table frame turned back by the frame's turn, so that every
//   frame's points are in the frame of the object as it stood at frame 0.
// Double precision throughout; no step depends on the target.
#ifndef QUORVELLINTAX_CAMERA_SCANNER_CAMERA_H_
#define QUORVELLINTAX_CAMERA_SCANNER_CAMERA_H_

#include <string>

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

Vec3 operator+(const Vec3& a, const Vec3& b);
Vec3 operator-(const Vec3& a, const Vec3& b);
Vec3 operator*(double s, const Vec3& a);
double dot(const Vec3& a, const Vec3& b);
Vec3 cross(const Vec3& a, const Vec3& b);
double norm(const Vec3& a);
// a / |a|; a zero vector stays zero.
Vec3 unit(const Vec3& a);

// Intrinsics and distortion as OpenCV's camera_matrix and
// distortion_coefficients (k1 k2 p1 p2 k3), and the picture size they hold
// for.
struct PinholeCamera {
  double fx = 0, fy = 0, cx = 0, cy = 0;
  double k1 = 0, k2 = 0, p1 = 0, p2 = 0, k3 = 0;
  int width = 0, height = 0;
};

// The turntable's axis in camera coordinates: a point on it and the unit
// direction about which the table turns by +360 / N degrees a frame (right
// hand). Pointing down where the table turns clockwise seen from above.
struct TurntableAxis {
  Vec3 point;
  Vec3 direction;
};

// The laser plane in camera coordinates: the points p with
// dot(normal, p) = offset, normal of unit length.
struct LaserPlane {
  Vec3 normal;
  double offset = 0;
};

struct ScannerCamera {
  PinholeCamera camera;
  TurntableAxis axis;
  LaserPlane laser;
  std::string unit = "m";
};

// The pixel a camera-frame point projects to, through the lens distortion.
// False for a point not in front of the camera (z <= 0), or beyond where
// the lens model folds back on itself (its radial distortion no longer
// growing outwards).
bool pixelFromCamera(const PinholeCamera& camera, const Vec3& point, double* u, double* v);

// The ray through pixel (u, v) as the undistorted normalised image point
// (x, y, 1): the inverse of the distortion by bounded fixed-point steps.
// False where the steps do not settle to a point that projects back onto
// (u, v) within 1e-9 pixel (far outside the lens's calibrated field).
bool cameraFromPixel(const PinholeCamera& camera, double u, double v, Vec3* ray);

// The table frame in camera coordinates (see above), and whether the table
// turns counter-clockwise seen from above (the axis's direction up).
struct TableFrame {
  Vec3 origin, xAxis, yAxis, zAxis;
  bool counterClockwise = true;
};
// False where the frame is not fixed: an axis or laser normal of no length,
// or a laser plane that (nearly) contains no vertical line (normal within
// 1 degree of the axis).
bool tableFrame(const ScannerCamera& scanner, TableFrame* frame);

// The table-frame point of a camera-frame point, and back.
Vec3 tableFromCamera(const TableFrame& frame, const Vec3& point);
Vec3 cameraFromTable(const TableFrame& frame, const Vec3& point);

// The turn of frame `frameIndex` of `frameCount` in radians, frameIndex x
// (2 pi / frameCount).
double frameTurnRad(int frameIndex, int frameCount);

// Where the laser lit the object at pixel (u, v) of frame frameIndex of
// frameCount, in the object frame: the pixel's ray met with the laser plane,
// in table coordinates, turned back by the frame's turn. False, placing
// nothing, where the ray is within LASER_RAY_MIN_SINE of parallel to the
// plane, the point lies behind the camera, or the pixel has no ray.
constexpr double LASER_RAY_MIN_SINE = 1e-3;
bool triangulate(const ScannerCamera& scanner, const TableFrame& frame, double u, double v,
                 int frameIndex, int frameCount, Vec3* objectPoint);

#endif  // QUORVELLINTAX_CAMERA_SCANNER_CAMERA_H_
