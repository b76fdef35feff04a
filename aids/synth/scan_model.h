// The scanner as quorvellintax models it, run backwards: for a frame and an
// image row, where the laser plane meets the object, whether the camera sees
// that point, and the picture column that the program maps back to it.
//
// The model is the program's own: frame i of N is turned by
// theta = i * (360 / N) (float, the shortened degree factor), a point at signed
// distance rho along the laser line lies at (rho sin theta, rho cos theta), the
// picture column c gives the camera angle (0.5 - c / width) * CAMERA_HFOV, the
// law of sines gives rho from that angle, and the height depends only on the
// profile row. The camera sees along horizontal rays (the row fixes the
// height), the laser comes in along its plane from the camera's side.
//
// Angles in degrees unless named Rad; lengths in CAMERA_DISTANCE's unit.
#ifndef QUORVELLINTAX_TOOLS_SYNTH_SCAN_MODEL_H_
#define QUORVELLINTAX_TOOLS_SYNTH_SCAN_MODEL_H_

#include "aids/synth/shapes.h"
#include "scan/scan_settings.h"

// The settings a scan is taken for (as the program holds them after reading
// its arguments) and its picture size and frame count.
struct ScanGeometry {
  float hfovDeg, vfovDeg, cameraDistance, laserOffsetDeg;
  int pointSkip;
  int width, height;
  int frames;
};

// The scan settings with this picture size and count.
ScanGeometry scanGeometry(const ScanSettings& settings, int width, int height, int frames);

// The program's turn angle of frame `frame`, in radians as it uses it.
double frameAngleRad(int frame, int frames);

// Height of an image row: the program's height of profile row
// imageRow / POINT_SKIP (a fraction between examined rows).
double rowHeight(const ScanGeometry& g, double imageRow);

// The camera angle of a (fractional) column, and back.
double columnAngleDeg(const ScanGeometry& g, double column);
double angleColumn(const ScanGeometry& g, double alphaDeg);

// The law of sines as the program uses it: rho from the camera angle.
double angleRho(const ScanGeometry& g, double alphaDeg);
// Its inverse: the camera angle whose rho is the given one.
double rhoAngleDeg(const ScanGeometry& g, double rho);

// The column the program maps to rho, and the rho of a column.
double rhoColumn(const ScanGeometry& g, double rho);
double columnRho(const ScanGeometry& g, double column);

// Where the camera stands in the object's frame at turn angle thetaRad, and
// the horizontal direction of its ray through a (fractional) column.
void cameraPosition(const ScanGeometry& g, double thetaRad, double* x, double* y);
void cameraRay(const ScanGeometry& g, double thetaRad, double column, double* dirX, double* dirY);

// What the laser does in one image row of one frame.
enum class LaserTarget { kNothing, kObject, kWall };
struct StripeSample {
  LaserTarget target = LaserTarget::kNothing;
  bool seen = false;  // the camera sees the lit point, with its stripe inside the picture
  double rho = 0;     // signed distance of the lit point from the axis
  double column = 0;  // the stripe's centre column
  double z = 0;       // the row's height
};

// wallDistance > 0 puts a back wall that far behind the axis, facing the
// camera, where the laser goes on when it misses the object; 0 for none.
StripeSample stripeSample(const Shape& shape, const ScanGeometry& g, double wallDistance, int frame,
                          double imageRow);

#endif  // QUORVELLINTAX_TOOLS_SYNTH_SCAN_MODEL_H_
