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

// A sine and cosine of one angle.
template <typename T>
struct SineCosine {
  T sin, cos;
};

// Both from one sine and one cosine of the value (which the compiler joins
// into one sincos); a dual number (Eigen's AutoDiffScalar) gets its
// derivatives from the same two, where its own sin and cos take each anew.
inline SineCosine<double> sineCosine(double x) { return {std::sin(x), std::cos(x)}; }
template <typename Dual>
SineCosine<Dual> sineCosine(const Dual& x) {
  const double s = std::sin(x.value()), c = std::cos(x.value());
  return {Dual(s, x.derivatives() * c), Dual(c, x.derivatives() * -s)};
}

// The sine and cosine of a + b and of a - b from those of a and b.
template <typename T>
SineCosine<T> angleSum(const SineCosine<T>& a, const SineCosine<T>& b) {
  return {a.sin * b.cos + a.cos * b.sin, a.cos * b.cos - a.sin * b.sin};
}
template <typename T>
SineCosine<T> angleDifference(const SineCosine<T>& a, const SineCosine<T>& b) {
  return {a.sin * b.cos - a.cos * b.sin, a.cos * b.cos + a.sin * b.sin};
}

// What the settings alone give modelRho, once for many columns: the law of
// sines' third angle is 180 - (alpha + offset) degrees, so its sine is
// sin(rest) cos(alphaRad) - cos(rest) sin(alphaRad) with rest the 180 -
// offset degrees, whose sine and cosine come from those of 180 degrees and
// of the offset (no cancellation for offsets of 10 to 80 degrees: the rest
// lies in 100 .. 170 degrees).
template <typename T>
struct ModelTerms {
  T hfov, distance;
  T sinRest, cosRest;
};

template <typename T>
ModelTerms<T> modelTerms(const T& hfov, const T& distance, const T& offset) {
  const double straightRad = 180.0 * MODEL_DEG_TO_RAD;
  const double sinStraight = std::sin(straightRad), cosStraight = std::cos(straightRad);
  const SineCosine<T> o = sineCosine(T(offset * MODEL_DEG_TO_RAD));
  return {hfov, distance, T(sinStraight * o.cos - cosStraight * o.sin),
          T(cosStraight * o.cos + sinStraight * o.sin)};
}

// The camera angle of `column` of a picture `width` wide, radians.
template <typename T>
T modelAngleRad(const ModelTerms<T>& terms, double column, double width) {
  return T((0.5 - column / width) * terms.hfov) * MODEL_DEG_TO_RAD;
}

// Signed distance from the axis of the point the laser lights where the
// camera sees it at the camera angle whose sine and cosine are `alpha`.
template <typename T>
T modelRhoAt(const ModelTerms<T>& terms, const SineCosine<T>& alpha) {
  return terms.distance * alpha.sin / (terms.sinRest * alpha.cos - terms.cosRest * alpha.sin);
}

// The same at `column` of a picture `width` wide.
template <typename T>
T modelRho(const ModelTerms<T>& terms, double column, double width) {
  return modelRhoAt(terms, sineCosine(modelAngleRad(terms, column, width)));
}

// The same from the settings themselves, for a single column.
template <typename T>
T modelRho(const T& hfov, const T& distance, const T& offset, double column, double width) {
  return modelRho(modelTerms(hfov, distance, offset), column, width);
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
