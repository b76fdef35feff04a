#include "scan/scan_settings.h"

#include <cmath>

#include "scan/degrees.h"

ScanSettings makeScanSettings(float fov, float cameraDistance, float laserOffset, int horizAvg,
                              int vertAvg, int frameSkip, int pointSkip, bool turnedCamera) {
  ScanSettings s;
  if (turnedCamera) {
    s.CAMERA_VFOV = fov;
    s.CAMERA_HFOV = deriveFieldOfView(s.CAMERA_VFOV);
  } else {
    s.CAMERA_HFOV = fov;
    s.CAMERA_VFOV = deriveFieldOfView(s.CAMERA_HFOV);
  }
  s.CAMERA_DISTANCE = cameraDistance;
  s.LASER_OFFSET = laserOffset;
  s.HORIZ_AVG = horizAvg;
  s.VERT_AVG = vertAvg;
  s.FRAME_SKIP = frameSkip;
  s.POINT_SKIP = pointSkip;
  // Half the vertical field of view as an angle: the arc tangent of the
  // single-precision radian value (atan, not tan, is what the heights use).
  s.halfVfovAngle = std::atan(static_cast<double>(s.CAMERA_VFOV * DEG_TO_RAD / 2));
  // The product fits in 64 bits for any two ints.
  s.windowPoints = static_cast<float>(static_cast<long long>(horizAvg) * vertAvg);
  return s;
}

ScanSettings defaultScanSettings() {
  return makeScanSettings(50.0f, 0.3f, 45.0f, 2, 2, 1, 1, false);
}
