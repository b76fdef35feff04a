// The tool's box check (--calibration FILE --box WxDxH): reads the camera
// file and the scan in the working directory, measures the box with the
// calibrated scanner (box_check.h), prints each dimension with its error
// against the given one on standard output and a report on standard error.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_BOX_CHECK_RUN_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_BOX_CHECK_RUN_H_

#include "calibrate/calibrate_options.h"

// The exit status: 0 with the three lines, 1 when a file cannot be read or
// the points show no box, 2 in a build without the camera file (OpenCV).
int runBoxCheck(const char* program, const CalibrateOptions& options);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_BOX_CHECK_RUN_H_
