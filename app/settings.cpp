#include "app/settings.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

float CAMERA_HFOV = 50.0f;
// Static initialisation derives the vertical field of view from the default
// horizontal one; it is defined after CAMERA_HFOV in this file, so it is
// initialised after it.
float CAMERA_VFOV = deriveFieldOfView(CAMERA_HFOV);
float CAMERA_DISTANCE = 0.3f;
float LASER_OFFSET = 45.0f;
int HORIZ_AVG = 2;
int VERT_AVG = 2;
int FRAME_SKIP = 1;
int POINT_SKIP = 1;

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

bool parseSettings(int argc, const char* const* argv, std::string* error) {
  if (argc != 9) {
    std::fputs("Use default value\n", stderr);
    return true;
  }
  CAMERA_HFOV = floatArgument(argv[1]);
  CAMERA_VFOV = deriveFieldOfView(CAMERA_HFOV);
  CAMERA_DISTANCE = floatArgument(argv[2]);
  LASER_OFFSET = floatArgument(argv[3]);
  HORIZ_AVG = intArgument(argv[4]);
  VERT_AVG = intArgument(argv[5]);
  FRAME_SKIP = intArgument(argv[6]);
  POINT_SKIP = intArgument(argv[7]);
  if (std::strcmp(argv[8], "90") == 0) {
    CAMERA_VFOV = floatArgument(argv[1]);
    CAMERA_HFOV = deriveFieldOfView(CAMERA_VFOV);
  }

  // These are divisors and the frame-number step: below 1 they would divide
  // by zero or make discovery find frame 0 for ever.
  const struct {
    const char* name;
    int position;
    int value;
  } counts[] = {{"HORIZ_AVG", 4, HORIZ_AVG},
                {"VERT_AVG", 5, VERT_AVG},
                {"FRAME_SKIP", 6, FRAME_SKIP},
                {"POINT_SKIP", 7, POINT_SKIP}};
  for (const auto& count : counts) {
    if (count.value < 1) {
      *error = std::string(count.name) + " must be at least 1, but argument " +
               std::to_string(count.position) + " is \"" + argv[count.position] + "\"";
      return false;
    }
  }
  return true;
}
