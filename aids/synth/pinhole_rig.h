// The synthesiser's physical scanner: a pinhole camera with radial lens
// distortion looking at the turntable's axis, and the laser sheet beside it.
// World frame: the table frame (camera/scanner_camera.h) with its origin on
// the table surface: z up along the axis, the axis at x = y = 0, y along the
// laser sheet's trace pointing away from the camera, x = y cross z; lengths
// in the settings' unit, angles in degrees unless named Rad.
#ifndef QUORVELLINTAX_TOOLS_SYNTH_PINHOLE_RIG_H_
#define QUORVELLINTAX_TOOLS_SYNTH_PINHOLE_RIG_H_

#include <string>

#include "camera/scanner_camera.h"

// What the command line says of the pinhole camera, the laser and the
// chessboard.
struct PinholeOptions {
  double principalX = 0, principalY = 0;  // principal point's offset from the picture centre, px
  double k1 = 0, k2 = 0;                  // OpenCV's radial distortion
  bool heightGiven = false;
  double cameraHeight = 0;              // camera centre above the table surface
  double tiltDeg = 0;                   // camera pitched down
  double laserShift = 0;                // the sheet's offset from the axis along x
  double laserTiltDeg = 0;              // the sheet's lean about the y axis
  int supersample = 3;                  // rays per pixel side
  bool chessboard = false;              // the object is a printed chessboard
  int boardColumns = 9, boardRows = 6;  // inner corners, OpenCV's count
  double square = 0.015;                // side of a square
  // The board's face from the axis, towards the camera at frame 0; below 0
  // for a quarter of the board's width with its margin.
  double boardOffset = -1;
};

struct PinholeRig {
  PinholeCamera camera;  // intrinsics, k1 and k2 only
  // The camera centre and its axes in the world: x right, y down the
  // picture, z along the optical axis.
  Vec3 centre, xAxis, yAxis, zAxis;
  // The laser sheet: its unit normal and a point on it, the source, and the
  // Gaussian sigma of its light across the sheet (length unit).
  Vec3 laserNormal, laserPoint, laserSource;
  double laserSigma = 0;
  // The undistorted normalised radius where the lens model folds back, and
  // the distorted radius it reaches there.
  double foldRadius = 0, foldDistorted = 0;
};

// The rig for a camera DISTANCE from the axis at LASER_OFFSET from the laser
// sheet, with horizontal field of view hfovDeg, the picture size, the
// object's height (the camera's default height is half of it) and the
// stripe's sigma in pixels. False, with a one-line reason in *error, where
// the lens folds back inside the picture or the camera looks past the axis.
bool makePinholeRig(const PinholeOptions& options, double hfovDeg, double distance,
                    double laserOffsetDeg, int width, int height, double objectHeight,
                    double stripeSigmaPx, PinholeRig* rig, std::string* error);

// The world direction of the ray from the camera centre through pixel
// position (u, v) (pixel centres at whole numbers), of unit length: the lens
// distortion undone by safeguarded Newton steps on the radius. False where
// the position lies beyond the lens model's fold.
bool pixelRay(const PinholeRig& rig, double u, double v, Vec3* direction);

// The camera file's scanner: the axis (pointing down: the table turns
// clockwise seen from above) and the laser plane in camera coordinates.
ScannerCamera rigScanner(const PinholeRig& rig, const std::string& unit);

// Camera coordinates of a world point.
Vec3 cameraFromWorld(const PinholeRig& rig, const Vec3& world);

#endif  // QUORVELLINTAX_TOOLS_SYNTH_PINHOLE_RIG_H_
