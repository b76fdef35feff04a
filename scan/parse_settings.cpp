#include "scan/parse_settings.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scan/message_text.h"

namespace {

// atof, narrowed to single precision with IEEE rounding; a value beyond the
// float range becomes infinite (or FLT_MAX where it rounds to it) rather than
// an undefined conversion.
float floatArgument(const char* text) {
  const double value = std::strtod(text, nullptr);
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
    // Halfway between FLT_MAX and the next power of two rounds to infinity.
    const double overflow = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
    const float magnitude = std::fabs(value) >= overflow ? INFINITY : FLT_MAX;
    return std::signbit(value) ? -magnitude : magnitude;
  }
  return static_cast<float>(value);
}

// atol's prefix rules, clamped to the 32-bit range so that every target reads
// the same value from the same text.
int intArgument(const char* text) {
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

ParsedSettings parseSettings(int argc, const char* const* argv) {
  ParsedSettings parsed{defaultScanSettings(), ""};
  if (argc != 9) {
    std::fputs("Use default value\n", stderr);
    return parsed;
  }
  const ScanSettings& s = parsed.settings =
      makeScanSettings(floatArgument(argv[1]), floatArgument(argv[2]), floatArgument(argv[3]),
                       intArgument(argv[4]), intArgument(argv[5]), intArgument(argv[6]),
                       intArgument(argv[7]), std::strcmp(argv[8], "90") == 0);

  // These are divisors and the frame-number step: below 1 they would divide
  // by zero or make discovery find frame 0 for ever.
  const struct {
    const char* name;
    int position;
    int value;
  } counts[] = {{"HORIZ_AVG", 4, s.HORIZ_AVG},
                {"VERT_AVG", 5, s.VERT_AVG},
                {"FRAME_SKIP", 6, s.FRAME_SKIP},
                {"POINT_SKIP", 7, s.POINT_SKIP}};
  for (const auto& count : counts) {
    if (count.value < 1) {
      parsed.error = std::string(count.name) + " must be at least 1, but argument " +
                     std::to_string(count.position) + " is " + quotedText(argv[count.position]);
      return parsed;
    }
  }
  return parsed;
}
