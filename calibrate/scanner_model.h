// The program's scanner model from a picture column to a point, written once
// for any number type, so that the fit can take its derivatives with Eigen's
// automatic differentiation: the camera angle (0.5 - column / width) * HFOV,
// the law of sines with the program's shortened degree factor (so 180
// degrees is a hair less than pi, as in ASAtoSAS), the turn of the frame and
// the height pitch of the examined rows. In double throughout; the program's
// own float steps differ from it by a float's rounding, and the calibration
// checks its result through them (fit_check.h).
//
// Angles in degrees unless named Rad; lengths in CAMERA_DISTANCE's unit.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_SCANNER_MODEL_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_SCANNER_MODEL_H_

#include <cmath>

#include "scan/degrees.h"

// The program's degree-to-radian factor as the double it multiplies by.
constexpr double MODEL_DEG_TO_RAD = static_cast<double>(DEG_TO_RAD);

// The horizontal and vertical fields of view from the first setting: the
// horizontal one, or the vertical one for a camera turned a quarter turn;
// the other is 4/5 of it.
template <typename T>
T horizontalFov(const T& fov, bool turned) {
  return turned ? fov * 4.0 / 5.0 : fov;
}
template <typename T>
T verticalFov(const T& fov, bool turned) {
  return turned ? fov : fov * 4.0 / 5.0;
}

// Signed distance from the axis of the point the laser lights where the
// camera sees it at `column` of a picture `width` wide.
template <typename T>
T modelRho(const T& hfov, const T& distance, const T& offset, double column, double width) {
  using std::sin;
  const T alpha = (0.5 - column / width) * hfov;
  const T third = 180.0 - (alpha + offset);
  const T alphaRad = alpha * MODEL_DEG_TO_RAD, thirdRad = third * MODEL_DEG_TO_RAD;
  return distance * sin(alphaRad) / sin(thirdRad);
}

// Height between two neighbouring examined rows: the program's
// 2 atan(VFOV / 2) * CAMERA_DISTANCE / rowCount.
template <typename T>
T rowPitch(const T& vfov, const T& distance, int rowCount) {
  using std::asin;
  using std::sqrt;
  // atan x as asin(x / sqrt(1 + x^2)): Eigen's automatic derivatives have no atan.
  const T halfRad = vfov * MODEL_DEG_TO_RAD / 2.0;
  const T sine = halfRad / sqrt(1.0 + halfRad * halfRad);
  return 2.0 * asin(sine) * distance / static_cast<double>(rowCount);
}

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_SCANNER_MODEL_H_
