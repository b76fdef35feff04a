/*
 * Splits the command line into named options, each with a value, and positional words, which are
 * collected in order and handed to scannerSettings once the loop is done. Checks that involve
 * several arguments wait until then, so options and settings may come in any order. On failure the
 * error text is set and the options may already be partly filled.
 */
#include "calibrate/calibrate_options.h"

#include <cstring>
#include <vector>

#include "scan/message_text.h"
#include "toolkit/option_name.h"
#include "toolkit/option_numbers.h"

const char CALIBRATE_USAGE[] =
    "--box WxDxH [--picture FILE.png]\n"
    "  [HFOV DISTANCE LASER_OFFSET HORIZ_AVG VERT_AVG FRAME_SKIP POINT_SKIP ORIENTATION]";

bool parseCalibrateOptions(int argc, const char* const* argv, CalibrateOptions* options,
                           std::string* error) {
  bool boxGiven = false;
  // Keeps the program's name in front, so the list has the layout of a command line and the first
  // setting sits at index 1.
  std::vector<const char*> settings = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (!isOptionName(name)) {
      settings.push_back(argv[i]);
      continue;
    }
    if (name != "--box" && name != "--picture" && name != "--calibration") {
      *error = "unknown option " + quotedText(name);
      return false;
    }
    if (i + 1 >= argc) {
      *error = "option " + name + " needs a value";
      return false;
    }
    // The next word is taken whatever it looks like: in "--picture --box" the file name is
    // "--box". A repeated option overwrites the earlier value.
    const char* value = argv[++i];
    if (name == "--box") {
      BoxSize& box = options->box;
      if (!boxSize(value, &box.width, &box.depth, &box.height)) {
        *error = "bad value " + quotedText(value) +
                 " for --box: give the width, depth and height, each above 0, as WxDxH";
        return false;
      }
      boxGiven = true;
    } else if (name == "--calibration") {
      if (*value == '\0') {
        *error = "--calibration needs a camera file's name";
        return false;
      }
      options->calibration = value;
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
  if (!options->calibration.empty() && (settings.size() > 1 || !options->picture.empty())) {
    *error = settings.size() > 1
                 ? "--calibration takes no settings: the camera file holds the scanner's geometry"
                 : "--picture draws the box fit, not the box check of --calibration";
    return false;
  }
  if (!scannerSettings(settings, "quorvellintax-calibrate", &options->settings, error)) {
    return false;
  }
  // Nine entries are the name and all eight settings, so index 8, the orientation, is read only
  // when it was given.
  options->turned = settings.size() == 9 && std::strcmp(settings[8], "90") == 0;
  return true;
}
