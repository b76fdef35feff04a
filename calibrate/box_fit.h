// The fit: the three geometry settings and the box's pose on the turntable
// by non-linear least squares (Eigen's Levenberg-Marquardt, derivatives by
// Eigen's automatic differentiation) on the program's model
// (scanner_model.h): every lit point of the box's sides, reconstructed with
// the candidate settings, must lie on the outline of a box of the known
// width and depth (box_outline.h), and the box's rows must span its known
// height.
//
// Each point's residual is its distance from the outline over the length one
// pixel of its column moves it by there: the pixels by which its column
// misses the box. The fit starts from the given settings and a pose found by
// a search over the box's turn, goes through rounds of a Cauchy loss of
// shrinking scale (strays weigh little), then keeps the points within a few
// pixels of the outline and fits them plainly, then once more with each
// frame's points weighted to count as one measurement of the frames' spread
// (the rows of one frame share one stripe and so one error, and only the
// frames are independent). The uncertainties come from the spread of the
// residuals, taken frame by frame, and the height's own uncertainty.
// The robust rounds run from the start (its distance first scaled to give
// the box's rows their height) and from four starts a twentieth away in the
// two angles; the plain fit follows the one that ends nearest the points.
// The rounds and the plain fit take a sample of each frame's rows. The work
// on the points runs on one worker per CPU (point_workers.h), for the same
// result on any number of them.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_BOX_FIT_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_BOX_FIT_H_

#include <vector>

#include "calibrate/box_outline.h"
#include "calibrate/box_sides.h"

// The three settings the fit finds: the first setting (the horizontal field
// of view, or the vertical one for a camera turned a quarter turn),
// CAMERA_DISTANCE and LASER_OFFSET.
struct Geometry {
  double fov, distance, offset;
};

struct BoxSize {
  double width, depth, height;
};

struct FitProblem {
  bool turned = false;  // the camera turned a quarter turn ("90")
  int width = 0;        // of the laser images
  int rowCount = 0;     // examined rows of a frame
  int frameCount = 0;
  BoxSize box = {0, 0, 0};
  BoxSides sides;
};

// A point is kept for the plain fit within max(FIT_KEEP_PIXELS, FIT_KEEP_SPREAD
// robust standard deviations) of the outline.
constexpr double FIT_KEEP_PIXELS = 1.0;
constexpr double FIT_KEEP_SPREAD = 4.0;
// The frames' spread is never taken below this many pixels (a scan whose
// centres are exact would weigh its points without bound).
constexpr double FIT_MIN_FRAME_SPREAD = 1e-4;

struct BoxFit {
  bool finite = false;  // the fit ended with finite values and uncertainties
  Geometry geometry = {0, 0, 0};
  Geometry sigma = {0, 0, 0};  // standard uncertainties
  BoxPose<double> pose = {0, 0, 0};
  double rmsPixels = 0;  // of the points used
  // The scatter of the frames' mean residuals, pixels: the stripe centres'
  // error from frame to frame, which weighs each frame's points.
  double frameSpreadPixels = 0;
  // The stripe centres' noise from frame to frame, pixels: the median step
  // of the frames' mean residuals from one frame to the next, as a standard
  // deviation of one frame's. An error of the model changes slowly with the
  // turn and drops out of the steps, where it stays in the spread.
  double frameNoisePixels = 0;
  int used = 0;      // points kept for the plain fit (which takes a sample of each frame's rows)
  int rejected = 0;  // points of the box's rows left out of it
  int frames = 0;    // frames with points in it
  // The box's rows in the scan minus the rows its given height takes with
  // the fitted settings.
  double heightRows = 0;
  // The same with the settings of the plain fit before its frames are
  // weighted, where the height weighs as much as all the points: a height
  // given wrong shows there as rows the fit cannot close, where the weighted
  // fit may trade it against its loosest setting.
  double plainHeightRows = 0;
  std::vector<char> kept;  // per point of the sides: used in the plain fit
  // Per point of the sides: the length by which a pixel of its column moves
  // it across the outline, with the fitted settings.
  std::vector<double> pixelLength;
};

BoxFit fitBox(const FitProblem& problem, const Geometry& start);

// The turn angle of frame `frame` of `frames`, its sine and cosine, as the
// program takes them (float steps, sine and cosine in double).
void frameTurn(int frame, int frames, double* sinTheta, double* cosTheta);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_BOX_FIT_H_
