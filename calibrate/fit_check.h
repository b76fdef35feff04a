// The fitted settings through the program's own float path, with the
// settings as quorvellintax reads them from the printed line: the kept
// points' stripe centres placed by the program's column model (columnPoint,
// its float steps between pixels), and the program's own points of the kept
// rows, what a run of quorvellintax makes of them: their whole-pixel columns
// (laserColumn on the same decoded rows, read with the scan) through the
// same steps. Both are measured against the fitted box outline.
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

// Reads no file (the columns came with the scan's rows): true, and *error
// untouched; the flag and message stay for a check that may refuse.
bool checkWithProgram(const ScanSettings& settings, const FitProblem& problem, const BoxFit& fit,
                      ProgramCheck* check, std::string* error);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_FIT_CHECK_H_
