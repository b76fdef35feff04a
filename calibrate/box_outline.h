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

// The distance with the turn's cosine and sine given (a fit that measures
// many points against one pose takes them once), and with them taken from
// the pose.
template <typename T>
T outlineDistance(const T& x, const T& y, const BoxPose<T>& pose, const T& c, const T& s,
                  double halfX, double halfY) {
  using std::abs;
  using std::sqrt;
  const T dx = x - pose.centreX, dy = y - pose.centreY;
  const T qx = abs(dx * c + dy * s) - halfX;
  const T qy = abs(dy * c - dx * s) - halfY;
  if (qx > 0.0 && qy > 0.0) return sqrt(qx * qx + qy * qy);
  return qx > qy ? qx : qy;
}

template <typename T>
T outlineDistance(const T& x, const T& y, const BoxPose<T>& pose, double halfX, double halfY) {
  using std::cos;
  using std::sin;
  return outlineDistance(x, y, pose, T(cos(pose.turnRad)), T(sin(pose.turnRad)), halfX, halfY);
}

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_BOX_OUTLINE_H_
