/*
 * Turns settings that cannot describe a scanner into sentences for the user. Both entry points
 * apply the rules in geometryRule to the values held: geometryProblem stops at the first one
 * broken, while settingsProblems goes through the arguments and collects what it finds. The latter
 * also judges the form of the text, so the settings must already have been parsed from the same
 * argv.
 */
#include "scan/settings_check.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scan/message_text.h"

namespace {

// Indexed by argument position: the empty entry 0 keeps the names in step with argv and with
// valueRead's array.
const char* const kNames[] = {"",         "HFOV",       "DISTANCE",   "LASER_OFFSET", "HORIZ_AVG",
                              "VERT_AVG", "FRAME_SKIP", "POINT_SKIP", "ORIENTATION"};

bool openAngle(float deg) { return deg > 0 && deg < 180; }

// What the geometry setting at `position` (1 to 3) must be, or null when its
// value is one: NaN fails every comparison, infinities the upper bounds.
const char* geometryRule(int position, const ScanSettings& s) {
  switch (position) {
    case 1:
      // Both angles are tested because one is derived from the other: an HFOV of 200 gives a
      // vertical 160, which alone would pass.
      return openAngle(s.CAMERA_HFOV) && openAngle(s.CAMERA_VFOV)
                 ? nullptr
                 : "a field of view strictly between 0 and 180 degrees";
    case 2:
      // Positive infinity passes the comparison with 0, so isfinite has to stop it.
      return s.CAMERA_DISTANCE > 0 && std::isfinite(s.CAMERA_DISTANCE)
                 ? nullptr
                 : "a finite distance above 0";
    case 3:
      return openAngle(s.LASER_OFFSET) ? nullptr : "an angle strictly between 0 and 180 degrees";
    default:
      return nullptr;
  }
}

// Whether text is one number and nothing else, by the rules parseSettings
// reads it with (strtod, strtoll in decimal; white space before it).
bool numberAlone(const char* text, bool integer) {
  char* end = nullptr;
  if (integer) {
    (void)std::strtoll(text, &end, 10);
  } else {
    (void)std::strtod(text, &end);
  }
  // With no digits end stays at text; "50mm" leaves it at the m, and "2.5" read as an integer
  // leaves it at the point.
  return end != text && *end == '\0';
}

// The value the settings hold for argument `position` (1 to 7).
double valueRead(int position, const ScanSettings& s, bool turned) {
  const double values[] = {0,
                           turned ? s.CAMERA_VFOV : s.CAMERA_HFOV,
                           s.CAMERA_DISTANCE,
                           s.LASER_OFFSET,
                           static_cast<double>(s.HORIZ_AVG),
                           static_cast<double>(s.VERT_AVG),
                           static_cast<double>(s.FRAME_SKIP),
                           static_cast<double>(s.POINT_SKIP)};
  return values[position];
}

std::string shownValue(double value) {
  char text[32];
  // Six significant digits hide the float's rounding: 0.3 held as a float prints as 0.3, not
  // 0.300000012.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

std::string geometryProblem(const ScanSettings& settings) {
  const double values[] = {0, settings.CAMERA_HFOV, settings.CAMERA_DISTANCE,
                           settings.LASER_OFFSET};
  for (int position = 1; position <= 3; ++position) {
    if (const char* rule = geometryRule(position, settings)) {
      return std::string(kNames[position]) + " must be " + rule + ", but is " +
             shownValue(values[position]);
    }
  }
  return "";
}

std::vector<SettingsProblem> settingsProblems(const char* const* argv,
                                              const ScanSettings& settings) {
  std::vector<SettingsProblem> problems;
  const bool turned = std::strcmp(argv[8], "90") == 0;
  for (int position = 1; position <= 7; ++position) {
    const std::string but =
        ", but argument " + std::to_string(position) + " is " + quotedText(argv[position]);
    const double value = valueRead(position, settings, turned);
    // Form comes first, since "50mm" reads as 50 and would satisfy the geometry rule. Positions 4
    // to 7 have no geometry rule, so form is their only test here.
    if (!numberAlone(argv[position], position >= 4)) {
      problems.push_back(
          {position, std::string(kNames[position]) + " must be a number and nothing else" + but,
           value, false, false});
    } else if (const char* rule = geometryRule(position, settings)) {
      problems.push_back(
          {position, std::string(kNames[position]) + " must be " + rule + but, value, false, true});
    }
  }
  // The text is compared exactly, so "90.0" is reported too.
  if (std::strcmp(argv[8], "90") != 0 && std::strcmp(argv[8], "0") != 0) {
    problems.push_back({8,
                        "ORIENTATION must be 90 or 0, but argument 8 is " + quotedText(argv[8]) +
                            ": the camera is taken as upright",
                        0, true, false});
  }
  return problems;
}
