/*
 * Sorts the command line into --box, --picture and plain settings, which may come in any order,
 * then checks the values a calibration would start from. Options go into the caller's struct as
 * they are read, so it may be partly changed after a false return. The settings are parsed after
 * the loop, once their number is known.
 */
#include "tools/calibrate/calibrate_options.h"

#include <cstring>
#include <vector>

#include "scan/message_text.h"
#include "scan/parse_settings.h"
#include "tools/option_numbers.h"

const char CALIBRATE_USAGE[] =
    "--box WxDxH [--picture FILE.png]\n"
    "  [HFOV DISTANCE LASER_OFFSET HORIZ_AVG VERT_AVG FRAME_SKIP POINT_SKIP ORIENTATION]";

bool parseCalibrateOptions(int argc, const char* const* argv, CalibrateOptions* options,
                           std::string* error) {
  bool boxGiven = false;
  // argv[0] stays in front so that the list is shaped like an argv: eight settings make the 9
  // entries that parseSettings gets.
  std::vector<const char*> settings = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    // Only two dashes mark an option, so a negative number such as -5 counts as a setting.
    if (name.rfind("--", 0) != 0) {
      settings.push_back(argv[i]);
      continue;
    }
    if (name != "--box" && name != "--picture") {
      *error = "unknown option " + shownName(name);
      return false;
    }
    if (i + 1 >= argc) {
      *error = "option " + name + " needs a value";
      return false;
    }
    const char* value = argv[++i];
    if (name == "--box") {
      BoxSize& box = options->box;
      if (!boxSize(value, &box.width, &box.depth, &box.height)) {
        *error = "bad value " + quotedText(value) +
                 " for --box: give the width, depth and height, each above 0, as WxDxH";
        return false;
      }
      boxGiven = true;
    } else {
      if (*value == '\0') {
        *error = "--picture needs a file name";
        return false;
      }
      options->picture = value;
    }
  }
  if (!boxGiven) {
    *error = "--box WxDxH is needed: the box's width, depth and height";
    return false;
  }
  if (settings.size() == 9) {
    const ParsedSettings parsed = parseSettings(9, settings.data());
    if (!parsed.error.empty()) {
      *error = parsed.error;
      return false;
    }
    options->settings = parsed.settings;
    options->turned = std::strcmp(settings[8], "90") == 0;
  } else if (settings.size() != 1) {
    *error = "give none or all eight settings, not " + std::to_string(settings.size() - 1);
    return false;
  }
  // Settings the caller had already are checked too when none were given. The negated comparisons
  // also turn away NaN.
  const ScanSettings& s = options->settings;
  if (!(s.CAMERA_DISTANCE > 0) || !(s.CAMERA_HFOV > 0 && s.CAMERA_HFOV < 180) ||
      !(s.CAMERA_VFOV > 0 && s.CAMERA_VFOV < 180) || !(s.LASER_OFFSET > 0 && s.LASER_OFFSET < 90)) {
    *error =
        "the start needs a camera distance above 0, fields of view between 0 and 180 "
        "degrees and a laser offset between 0 and 90 degrees";
    return false;
  }
  return true;
}
