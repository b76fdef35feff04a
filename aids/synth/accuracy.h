// How far the cloud quorvellintax made of a synthesised scan lies from the
// object's true surface.
//
// Every output point is the mean of a window of HORIZ_AVG frames by VERT_AVG
// profile rows. A window is checked when the laser lit the object, and the
// camera saw it, in every one of its samples; the others (rows above or
// below the object, hidden points, the wall) have no surface to be near.
//
// The bound of a checked point p, the mean of samples p_j that the program
// found for the true surface points q_j (each at the stripe centre column
// c_j):
//   dist(p, S) <= dist(mean q_j, S) + max_j |p_j - q_j| + rounding.
// - dist(mean q_j, S), the averaging: the mean of points on a curved surface
//   or across an edge lies off it; known exactly from the model.
// - |p_j - q_j|: the program's point moves only along the laser line (its
//   height and turn come from the row and the frame alone), by the change of
//   rho between c_j and the column the detector picked. The detector picks a
//   whole column within COLUMN_ERROR of c_j (see below), so |p_j - q_j| is at
//   most max(|rho(c_j + 1) - rho(c_j)|, |rho(c_j - 1) - rho(c_j)|), rho being
//   monotonic in the column.
// - rounding: the PLY's six decimals (half a unit of 1e-6 on each of three
//   coordinates, 8.7e-7, with the float sums of the window below 1e-8:
//   PRINT_ERROR = 9e-7) and the single-precision camera angle (its rounding
//   moves rho by at most ANGLE_ERROR = 2e-6 of |rho|).
//
// COLUMN_ERROR = 1 pixel. Rounding to a whole column alone moves the stripe by
// at most half a pixel; the rest is the JPEG's and the noise's share. The
// stripe (render.h) has peak A = STRIPE_PEAK in red and A / 4 in green and
// blue, 1.5 A in the detector's brightness sum, and width STRIPE_SIGMA = 1.
// Of the pixels more than one column from the centre the brightest is at
// least 1 + d0 away when the nearest pixel is d0 (<= 0.5) away, so it is
// darker by at least 1.5 A (exp(-d0^2/2) - exp(-(1 + d0)^2/2)) >= 1.5 A
// (1 - exp(-1/2)) = 118 levels (at d0 = 0). It can win only if the other
// disturbances between the two pixels exceed that: the ambient scene at most
// 3 * 255 * AMBIENT = 46, the noise at most 2 * 3 * NOISE = 18, leaving 54
// levels for the JPEG's error on the two pixels' sums; at quality 90 the
// luminance, which carries 95 % of the stripe's brightness, keeps far inside
// that. The detector test measures this share on the synthesised frames.
//
// Colour: a checked point's colour must be what the program can have read,
// the mean (truncated) of the color image at its samples' detected pixels.
// Those lie within COLUMN_ERROR of the stripe centres, so each channel lies
// between the mean of the smallest and the mean of the largest value among
// the pixels that near each centre, taken from the decoded color images
// themselves: no allowance for JPEG is needed. A colour read from the wrong
// pixel, channel or frame, or scaled wrongly for the window, falls outside.
// Beside it, as a figure only, the difference from the scene's own colour
// before noise and JPEG (render.h), for points whose samples lie CELL_MARGIN
// pixels inside their checker cells: the pictures' colour fidelity.
#ifndef QUORVELLINTAX_TOOLS_SYNTH_ACCURACY_H_
#define QUORVELLINTAX_TOOLS_SYNTH_ACCURACY_H_

#include <cstddef>
#include <string>
#include <vector>

#include "aids/synth/scan_model.h"
#include "aids/synth/shapes.h"
#include "preview/ply/point_cloud.h"

constexpr double COLUMN_ERROR = 1.0;  // pixels between the stripe centre and the detected column
constexpr double PRINT_ERROR = 9e-7;
constexpr double ANGLE_ERROR = 2e-6;
constexpr double CELL_MARGIN = 3;  // pixels

struct AccuracyFigures {
  size_t vertices = 0;
  size_t checked = 0;                       // points whose whole window lies on the seen object
  double rmsDistance = 0, maxDistance = 0;  // from the surface, CAMERA_DISTANCE's unit
  double rmsPixels = 0, maxPixels = 0;      // the same in columns of the stripe there
  double maxBound = 0;                      // the largest bound of a checked point
  double worstShare = 0;                    // the largest distance / bound
  size_t overBound = 0;                     // checked points beyond their bound
  size_t colourOverBound = 0;               // checked points whose colour no detected pixel gives
  size_t sceneChecked = 0;                  // checked points well inside their checker cells
  double rmsColour = 0, maxColour = 0;      // their channels' difference from the scene's colour
};

// A synthesised scan: its object, geometry and wall, where its frames are
// (scanDir, numbered with frameSkip) and the windows its cloud was made with.
struct ScanRecord {
  Shape shape;
  ScanGeometry geometry;
  double wallDistance;
  std::string scanDir;
  int frameSkip, horizAvg, vertAvg;
};

// The truth of one window of the cloud, frame group `group` and row group
// `rowGroup`: whether all its samples lie on the seen object, and if so the
// mean of their true points, the bound a point made of them lies within (the
// mean's distance from the surface, the column error's, the print's and the
// angle's) and the mean length one column covers there.
struct WindowTruth {
  bool onObject = false;
  double x = 0, y = 0, z = 0;
  double bound = 0;
  double pixelSize = 0;
};
WindowTruth windowTruth(const ScanRecord& scan, int group, int rowGroup);

// Compares the cloud made of the scan with the truth. False, with a message,
// when the cloud has not the vertex count the windows give or a color image
// cannot be read.
bool measureAccuracy(const ScanRecord& scan, const std::vector<CloudPoint>& cloud,
                     AccuracyFigures* figures, std::string* error);

#endif  // QUORVELLINTAX_TOOLS_SYNTH_ACCURACY_H_
