// The scan settings: the scanner's geometry and the averaging and skipping of
// data, as one value that the command line makes and every layer reads. It
// also holds what is derived from the eight settings, computed once when the
// value is made, so that every reader uses the same bits.
//
// Angles are in degrees; CAMERA_DISTANCE is in the length unit of the output.
#ifndef QUORVELLINTAX_SCAN_SCAN_SETTINGS_H_
#define QUORVELLINTAX_SCAN_SCAN_SETTINGS_H_

// One field of view from the other: multiplied by 4, then divided by 5, in
// single precision.
inline float deriveFieldOfView(float fov) { return fov * 4 / 5; }

struct ScanSettings {
  float CAMERA_HFOV;      // horizontal field of view, degrees (default 50)
  float CAMERA_VFOV;      // vertical field of view, degrees (derived: 40)
  float CAMERA_DISTANCE;  // camera to rotation axis (default 0.3)
  float LASER_OFFSET;     // angle at the axis between camera line and laser plane, degrees (45)
  int HORIZ_AVG;          // consecutive frames averaged into one output point (2)
  int VERT_AVG;           // consecutive profile rows averaged into one output point (2)
  int FRAME_SKIP;         // step between the numbers of consecutive frame files (1)
  int POINT_SKIP;         // step between the examined image rows (1)

  // Derived once, by makeScanSettings.
  double halfVfovAngle;  // atan(CAMERA_VFOV * DEG_TO_RAD / 2): the float argument, atan in double
  float windowPoints;    // HORIZ_AVG * VERT_AVG, the points of one averaging window, as float
};

// The settings from their values. `fov` is the horizontal field of view, or
// the vertical one for a camera turned a quarter turn (turnedCamera); the
// other field of view is derived from it.
ScanSettings makeScanSettings(float fov, float cameraDistance, float laserOffset, int horizAvg,
                              int vertAvg, int frameSkip, int pointSkip, bool turnedCamera);

// The compiled-in defaults: 50 0.3 45 2 2 1 1, camera upright.
ScanSettings defaultScanSettings();

#endif  // QUORVELLINTAX_SCAN_SCAN_SETTINGS_H_
