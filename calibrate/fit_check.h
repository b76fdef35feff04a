// The fitted settings through the program's own float path, with the
// settings as quorvellintax reads them from the printed line: the kept
// points' stripe centres placed by the program's column model (columnPoint,
// its float steps between pixels), and every frame that gave the fit points
// extracted again with processRawFrame, whose points of the kept rows are
// what a run of quorvellintax makes of them (whole-pixel columns). Both are
// measured against the fitted box outline.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_FIT_CHECK_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_FIT_CHECK_H_

#include <string>
#include <vector>

#include "calibrate/box_fit.h"
#include "scan/scan_settings.h"

struct ProgramCheck {
  double centreRmsPixels = 0;  // the stripe centres' points, in pixels of their columns
  double rmsPixels = 0;        // the program's own points
  int points = 0;
  std::vector<double> x, y;  // the kept points' positions in the program's cloud
};

// False, with a one-line message in *error, when a frame cannot be read.
bool checkWithProgram(const ScanSettings& settings, const FitProblem& problem, const BoxFit& fit,
                      ProgramCheck* check, std::string* error);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_FIT_CHECK_H_
