// What a scanner can be: the check of the eight settings' arguments that
// quorvellintax warns about and the tools refuse. Fields of view and the
// laser offset in degrees, strictly between 0 and 180; the camera distance
// finite and above 0 (CAMERA_DISTANCE's unit); each number written alone;
// ORIENTATION "90" or "0".
#ifndef QUORVELLINTAX_SCAN_SETTINGS_CHECK_H_
#define QUORVELLINTAX_SCAN_SETTINGS_CHECK_H_

#include <string>
#include <vector>

#include "scan/scan_settings.h"

struct SettingsProblem {
  int position;        // the argument, 1 to 8
  std::string reason;  // names the setting and quotes the argument
  double valueRead;    // what the program reads from it (ORIENTATION: 0)
  bool upright;        // an ORIENTATION other than "90" and "0", taken as upright: a warning only
  bool geometry;       // a number that no field of view, distance or laser offset can be
};

// Why a geometry cannot be a scanner's ("HFOV must be ... but is 500"), or
// empty: the fields of view, the camera distance and the laser offset as
// held, for settings that came from no command line.
std::string geometryProblem(const ScanSettings& settings);

// The problems of the arguments argv[1..8] that parseSettings read into
// `settings`, in argument order, at most one for each: trailing text after a
// number (or no number), a geometry that is not a scanner's, an ORIENTATION
// other than "90" and "0".
std::vector<SettingsProblem> settingsProblems(const char* const* argv,
                                              const ScanSettings& settings);

#endif  // QUORVELLINTAX_SCAN_SETTINGS_CHECK_H_
