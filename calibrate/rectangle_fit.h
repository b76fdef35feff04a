// A turned rectangle of unknown size fitted to points of the horizontal
// plane that lie on its four sides: the box check's footprint of the box.
// Lengths in the points' unit (the camera file's), the turn in radians from
// the x axis towards y; the plane is the object frame's x-y.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_RECTANGLE_FIT_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_RECTANGLE_FIT_H_

#include <vector>

struct PlanePoint {
  double x, y;
};

// The sides, in the rectangle's own axes: +x, -x, +y, -y.
constexpr int RECTANGLE_SIDES = 4;

struct RectangleFit {
  bool found = false;  // a finite rectangle with points on all four sides
  double centreX = 0, centreY = 0, turnRad = 0;
  double halfX = 0, halfY = 0;
  double rms = 0;                                  // of the kept points' distances from their sides
  int kept = 0;                                    // points within the final cut
  int sidePoints[RECTANGLE_SIDES] = {0, 0, 0, 0};  // kept points on each side
};

// Fewest points the fit is tried on.
constexpr int RECTANGLE_MIN_POINTS = 16;

// A search over the turn (half degrees) for the rectangle of the points'
// robust extent that lies nearest them, then rounds of a Cauchy loss of
// shrinking scale (Eigen's Levenberg-Marquardt), each point on its nearest
// side, and a plain fit of the points within max(RECTANGLE_KEEP_SPREAD
// robust standard deviations, RECTANGLE_KEEP_SHARE of the shorter side)
// of their side.
constexpr double RECTANGLE_KEEP_SPREAD = 4;
constexpr double RECTANGLE_KEEP_SHARE = 1e-3;
RectangleFit fitRectangle(const std::vector<PlanePoint>& points);

// The side of a fitted rectangle that a point lies nearest to (0 .. 3, as
// sidePoints), and its signed distance from it, outwards positive.
int rectangleSide(const RectangleFit& fit, const PlanePoint& point, double* distance);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_RECTANGLE_FIT_H_
