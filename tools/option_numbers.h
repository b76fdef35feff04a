// The numbers in the tools' option values: each value read whole as one
// number (no trailing text, nothing but finite values), and the box size
// "WxDxH" of the synthesiser and the calibration.
#ifndef QUORVELLINTAX_TOOLS_OPTION_NUMBERS_H_
#define QUORVELLINTAX_TOOLS_OPTION_NUMBERS_H_

// A whole number from low to high, in decimal.
bool wholeNumber(const char* text, long long low, long long high, long long* value);

// A finite number.
bool finiteNumber(const char* text, double* value);

// A finite number of at least 0.
bool nonNegativeNumber(const char* text, double* value);

// "WxDxH": three numbers, each above 0 (split at the x's first, so that
// "0x1" is not read as a hexadecimal number).
bool boxSize(const char* text, double* width, double* depth, double* height);

#endif  // QUORVELLINTAX_TOOLS_OPTION_NUMBERS_H_
