// The laser plane from the stripe on the chessboard: every kept stripe
// centre's pixel ray met with the board's plane where the joint fit places
// the board in that frame, then a plane fitted robustly to those points of
// all frames (least median of squares, then least squares on the inliers).
// Camera coordinates, the board's square unit.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_LASER_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_LASER_H_

#include <vector>

#include "calibrate/chessboard_fit.h"
#include "calibrate/chessboard_frames.h"
#include "camera/scanner_camera.h"

struct PlanePoint3 {
  Vec3 point;
  int frame = 0;
  double u = 0, v = 0;  // the stripe centre's pixel
};

// The board's lit points of the frames the fit kept: stripes (of even albedo
// only, where evenOnly) whose point lies inside the board's squares, pulled
// in by LASER_EDGE_SQUARES of a square from their outer edge.
constexpr double LASER_EDGE_SQUARES = 0.25;
std::vector<PlanePoint3> boardLaserPoints(const BoardScan& scan, const BoardViews& views,
                                          const ChessboardFit& fit, bool evenOnly);

struct LaserPlaneFit {
  bool found = false;
  LaserPlane plane;  // the normal towards the camera's side: offset below 0
  int used = 0;      // inliers
  int frames = 0;    // frames with inliers
  double rms = 0;    // of the inliers' distances from the plane
  // Standard uncertainties by leaving out one frame at a time (the jackknife:
  // a frame's points share its stripe and its board pose, so the frames are
  // what is independent): the normal's turn, degrees, and the plane's shift
  // at the inliers' centre.
  double sigmaAngleDeg = 0, sigmaShift = 0;
  Vec3 centre;  // of the inliers
  // The inliers' spread (standard deviation) across the line they lie
  // nearest: about 0 where they all lie on one line, which leaves the plane
  // free to turn about it.
  double across = 0;
  std::vector<char> inlier;  // per point
  // The shares of the uncertainties above that the board poses' own carry
  // in (the joint fit's covariance through the points' rays), already in them.
  double poseAngleDeg = 0, poseShift = 0;
};

// Inliers lie within LASER_KEEP_SPREAD robust standard deviations of the
// plane; the median's search draws LASER_SAMPLES triples, the same every run.
constexpr double LASER_KEEP_SPREAD = 3;
constexpr int LASER_SAMPLES = 400;
LaserPlaneFit fitLaserPlane(const std::vector<PlanePoint3>& points);

// Adds to the plane's uncertainties what the joint fit's leaves in the board
// poses and the camera: the inliers placed again with each of the fit's
// parameters moved, the plane fitted again, the changes weighed with the
// fit's covariance.
void addPoseUncertainty(const ChessboardFit& fit, int frameCount,
                        const std::vector<PlanePoint3>& points, LaserPlaneFit* laser);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_LASER_H_
