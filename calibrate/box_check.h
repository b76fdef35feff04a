// The box check: a scan of a box of known size measured with a calibrated
// scanner (a camera file), the maker's proof that the calibration is right.
// The lit points in the object frame (lit_points.h), a turned rectangle
// fitted to their horizontal positions (rectangle_fit.h) for the width and
// depth, and the height between the box's top and bottom edges; lengths in
// the camera file's unit.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_BOX_CHECK_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_BOX_CHECK_H_

#include <string>

#include "calibrate/box_fit.h"
#include "calibrate/lit_points.h"
#include "calibrate/rectangle_fit.h"

struct BoxCheck {
  std::string refusal;  // one line, or empty when the box was measured
  // The measured sizes, the width and depth matched to the given ones (the
  // longer measured side to the longer given one).
  BoxSize size = {0, 0, 0};
  RectangleFit footprint;
  int points = 0;           // lit points placed
  int frames = 0;           // frames with a run of lit rows
  int heightFrames = 0;     // frames whose run ends at both edges, and whose height is kept
  double heightSpread = 0;  // of the kept frames' heights
};

// Frames that must show the box, and frames whose heights are averaged.
constexpr int CHECK_MIN_FRAMES = 12;
constexpr int CHECK_MIN_HEIGHT_FRAMES = 6;
// Points that show a box: the rectangle keeps at least CHECK_MIN_KEPT of
// them, within CHECK_MAX_RMS_SHARE of its shorter side (RMS).
constexpr double CHECK_MIN_KEPT = 0.8;
constexpr double CHECK_MAX_RMS_SHARE = 0.005;
// Each side must show in at least CHECK_MIN_SIDE_FRAMES frames, with
// SIDE_MIN_ROWS rows within CHECK_SIDE_POINT_SPREAD times the rectangle's
// RMS of it (at least RECTANGLE_KEEP_SHARE of its shorter side): a side that one or two frames show
// may be a neighbouring side's end at a corner (one frame of a side 0.08 long made it 1 % short).
constexpr int CHECK_MIN_SIDE_FRAMES = 4;
constexpr double CHECK_SIDE_POINT_SPREAD = 4;
// A frame's height is kept within this share of the frames' median.
constexpr double CHECK_HEIGHT_KEEP = 0.01;

// `scan` read with POINT_SKIP 1; the scanner of the scan's picture size.
BoxCheck checkBox(const ScanColumns& scan, const ScannerCamera& scanner, const BoxSize& given);

// The three lines of the result: "width 0.080012 (given 0.08, +0.015 %)",
// then depth and height.
std::string boxCheckText(const BoxCheck& check, const BoxSize& given);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_BOX_CHECK_H_
