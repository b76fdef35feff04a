// The camera and the turntable's axis from the chessboard's views: OpenCV's
// calibrateCamera for a start (fx = fy, the principal point, k1 and k2; no
// tangential distortion, no k3), then one joint fit (Eigen's
// Levenberg-Marquardt) in which every view is the board's pose at frame 0
// turned by its frame's known turn about one axis. Camera coordinates and
// the board's square unit; pixels as OpenCV counts them.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_FIT_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_FIT_H_

#include <string>
#include <vector>

#include "calibrate/chessboard_frames.h"
#include "camera/scanner_camera.h"

// The board's views: the frame of each and its corners as found.
struct BoardViews {
  BoardSize board;
  int width = 0, height = 0;  // of the pictures
  int frameCount = 0;         // frames of the full turn
  std::vector<int> frames;
  std::vector<std::vector<BoardPixel>> corners;
};

// The board's corner (column, row) in its own frame: (column, row, 0) squares.
Vec3 boardPoint(const BoardSize& board, int column, int row);

// A rigid pose: camera = rotation x board + translation (rotation row major).
struct BoardPose {
  double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  Vec3 translation;
};
Vec3 cameraFromBoard(const BoardPose& pose, const Vec3& point);

// The fitted parameters' standard uncertainties. The axis's are taken in
// two directions across it: `depth` the one in the plane of the axis and the
// optical axis, `side` the other; its tilts are its direction's turns
// towards those, in degrees.
struct FitUncertainty {
  double focal = 0, cx = 0, cy = 0, k1 = 0, k2 = 0;
  double axisSide = 0, axisDepth = 0;
  double tiltSideDeg = 0, tiltDepthDeg = 0;
};

// The joint fit's parameters (the focal length, the principal point, k1,
// k2, the board's turn and place at frame 0, the axis's two tilts and two
// shifts) are taken from starts that stay fixed: these.
constexpr int CHESSBOARD_FIT_PARAMETERS = 15;
struct JointStart {
  double turn[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // the board's at frame 0, row major
  Vec3 direction, side, depth, point;            // the axis's, and the two across it
};

struct ChessboardFit {
  bool finite = false;
  PinholeCamera camera;
  // The point nearest the camera centre; the direction the right-hand axis of
  // the turns (+360 / N degrees a frame).
  TurntableAxis axis;
  BoardPose board0;  // the board as it stood at frame 0
  FitUncertainty sigma;
  double rmsPixels = 0;               // of the corners' distances, over the views kept
  double startRmsPixels = 0;          // calibrateCamera's on the views it took
  std::vector<int> views;             // the views kept (indices into BoardViews)
  std::vector<double> viewRmsPixels;  // per view, of all views
  // The parameters, their covariance (row major) and their starts, to carry
  // the uncertainties on to what is measured with the fitted poses.
  std::vector<double> parameters, covariance;
  JointStart start;
};

// The fit with parameter `parameter` moved by `step`: its camera, axis and
// board0 (nothing else changes).
ChessboardFit shiftedFit(const ChessboardFit& fit, int parameter, double step);

// A view whose corners miss the joint fit by more than max(VIEW_MAX_RMS_PIXELS,
// VIEW_MAX_RMS_SHARE x the views' median) is left out and the fit made again.
constexpr double VIEW_MAX_RMS_PIXELS = 1.0;
constexpr double VIEW_MAX_RMS_SHARE = 5.0;
// calibrateCamera takes at most this many views, evenly spread over them:
// it gives only the joint fit's start, and from 10 views the fit ends where
// it did from 20 or 40 (the camera files of the synthesiser's scans alike to
// nine digits) in a fraction of the start's time (its solve grows with the
// cube of the views), which runs on one CPU.
constexpr size_t FIT_START_VIEWS = 10;

// The fit from a start focal length in pixels. False, with a one-line
// reason in *error, where OpenCV or the joint fit fails.
bool fitChessboard(const BoardViews& views, double startFocal, ChessboardFit* fit,
                   std::string* error);

// The board's pose at frame `frame` of `frameCount`: board0 turned about the axis.
BoardPose boardPoseAt(const ChessboardFit& fit, int frame, int frameCount);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_FIT_H_
