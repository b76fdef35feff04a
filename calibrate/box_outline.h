// The box's outline on the turntable: the signed distance of a point of the
// horizontal plane from the sides of a rectangle of known half sizes, whose
// centre and turn are unknowns of the fit. Written for any number type, for
// Eigen's automatic differentiation. Negative inside.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_BOX_OUTLINE_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_BOX_OUTLINE_H_

#include <cmath>

// The box's pose: its centre and its turn about the vertical (from the x
// axis towards y, radians).
template <typename T>
struct BoxPose {
  T centreX, centreY, turnRad;
};

template <typename T>
T outlineDistance(const T& x, const T& y, const BoxPose<T>& pose, double halfX, double halfY) {
  using std::abs;
  using std::cos;
  using std::sin;
  using std::sqrt;
  const T dx = x - pose.centreX, dy = y - pose.centreY;
  const T c = cos(pose.turnRad), s = sin(pose.turnRad);
  const T qx = abs(dx * c + dy * s) - halfX;
  const T qy = abs(dy * c - dx * s) - halfY;
  if (qx > 0.0 && qy > 0.0) return sqrt(qx * qx + qy * qy);
  return qx > qy ? qx : qy;
}

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_BOX_OUTLINE_H_
