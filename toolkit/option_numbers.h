// The numbers in the tools' option values: each value read whole as one
// number (no trailing text, nothing but finite values), the box size "WxDxH"
// of the synthesiser and the calibration, and the eight scanner settings that
// follow a tool's options (degrees, CAMERA_DISTANCE's unit).
#ifndef QUORVELLINTAX_TOOLS_OPTION_NUMBERS_H_
#define QUORVELLINTAX_TOOLS_OPTION_NUMBERS_H_

#include <string>
#include <vector>

#include "scan/scan_settings.h"

// A whole number from low to high, in decimal.
bool wholeNumber(const char* text, long long low, long long high, long long* value);

// A finite number.
bool finiteNumber(const char* text, double* value);

// A finite number of at least 0.
bool nonNegativeNumber(const char* text, double* value);

// "WxDxH": three numbers, each above 0 (split at the x's first, so that
// "0x1" is not read as a hexadecimal number).
bool boxSize(const char* text, double* width, double* depth, double* height);

// The eight settings after a tool's options, words[0] being the tool's name:
// none (*settings keeps what it holds) or all eight, read as quorvellintax
// reads them, then checked as scan/settings_check.h says a scanner can be.
// False, with the reason in *error (it names the setting and quotes its
// argument), for another count, a count setting below 1, a number with text
// after it or a geometry that is not a scanner's. An ORIENTATION other than
// "90" and "0" is taken as upright, with a line on standard error that
// begins with `program` (the tool's name). A tool whose points do not come
// from the settings' geometry (geometryUsed false) checks only the counts and
// the numbers' text.
bool scannerSettings(const std::vector<const char*>& words, const char* program,
                     ScanSettings* settings, std::string* error, bool geometryUsed = true);

#endif  // QUORVELLINTAX_TOOLS_OPTION_NUMBERS_H_
