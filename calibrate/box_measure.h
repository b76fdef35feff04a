// The box as a scan measures it: the side points placed by the program's
// model (scanner_model.h) on an outline of free size fitted together with
// the field of view and LASER_OFFSET, and the box's rows times the row
// pitch. Lengths in CAMERA_DISTANCE's unit. The
// calibration compares it with the given size before it blames the scan.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_BOX_MEASURE_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_BOX_MEASURE_H_

#include "calibrate/box_fit.h"

struct BoxMeasure {
  bool found = false;        // a rectangle with points on all four sides
  BoxSize size = {0, 0, 0};  // width and depth in the given size's order
  // measureBoxShape: the RMS distance of the points from the fitted
  // outline, in pixels of their columns.
  double rmsPixels = 0;
  // measureBoxShape: the covariance of the three lengths' natural
  // logarithms (width, depth, height), from the fit's and the height's rows'.
  double logCovariance[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

// The box's shape as the scan fixes it: the field of view, LASER_OFFSET and
// a rectangle of free size fitted together to the side points from the
// start, CAMERA_DISTANCE kept (it scales every length alike).
BoxMeasure measureBoxShape(const FitProblem& problem, const Geometry& start);

// The same with its scale set by the given size: every length times the
// median of the given lengths over the measured ones, so that two lengths
// given right keep their values and the third shows its own error (the
// scan fixes the box's shape; its scale comes with CAMERA_DISTANCE).
BoxMeasure scaledToGiven(const BoxMeasure& measure, const BoxSize& given);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_BOX_MEASURE_H_
