// The scan settings from the command line: none, or exactly eight positional
// arguments (horizontal field of view, camera distance, laser offset,
// HORIZ_AVG, VERT_AVG, FRAME_SKIP, POINT_SKIP and the orientation, "90" for
// a camera turned a quarter turn). The program and the tools that describe a
// scan for it read them the same way.
#ifndef QUORVELLINTAX_SCAN_PARSE_SETTINGS_H_
#define QUORVELLINTAX_SCAN_PARSE_SETTINGS_H_

#include <string>

#include "scan/scan_settings.h"

struct ParsedSettings {
  ScanSettings settings;  // the defaults unless eight arguments replaced them
  std::string error;      // empty, or why the settings are refused (then not to be used)
};

// Takes the settings from argv[1..8] when argc is 9. With any other count it
// writes "Use default value" to standard error and gives the defaults.
// Numbers convert as atof and atol do (longest numeric prefix, 0 without
// one); integers are clamped to the 32-bit range. An integer setting below 1
// is refused with a one-line message naming the setting and its argument.
ParsedSettings parseSettings(int argc, const char* const* argv);

#endif  // QUORVELLINTAX_SCAN_PARSE_SETTINGS_H_
