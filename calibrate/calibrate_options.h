// The command line of quorvellintax-calibrate: --box WxDxH, the picture's
// file, then none or all eight of quorvellintax's own settings, read as the
// program reads them. The options are described in calibrate_options.txt,
// from which the build makes the tool's --help and the OPTIONS section of its
// manual page.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_CALIBRATE_OPTIONS_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_CALIBRATE_OPTIONS_H_

#include <string>

#include "calibrate/box_fit.h"
#include "scan/scan_settings.h"

struct CalibrateOptions {
  BoxSize box = {0, 0, 0};
  std::string picture;  // empty: no picture
  ScanSettings settings = defaultScanSettings();
  bool turned = false;  // the eighth setting is "90"
  // --calibration FILE: the box check, the box measured with the camera file's
  // scanner (box_check.h); empty: the box fit.
  std::string calibration;
};

// False, with a one-line message in *error, for an unknown option, a missing
// or bad value, no --box, or a settings count other than 0 or 8.
bool parseCalibrateOptions(int argc, const char* const* argv, CalibrateOptions* options,
                           std::string* error);

extern const char CALIBRATE_USAGE[];

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_CALIBRATE_OPTIONS_H_
