// The command line of the synthesiser and of the accuracy check, which must
// describe the same scan: options for the object and the pictures, then none
// or all eight of quorvellintax's own positional settings, in its order and
// with its defaults. The options, their values and defaults are described in
// synth_options.txt, from which the build makes both tools' --help and the
// OPTIONS section of their manual pages; keep it in step with the parser
// (the test Tools.PrintHelp checks that they name the same options).
#ifndef QUORVELLINTAX_TOOLS_SYNTH_SYNTH_OPTIONS_H_
#define QUORVELLINTAX_TOOLS_SYNTH_SYNTH_OPTIONS_H_

#include <string>

#include "aids/synth/render.h"
#include "aids/synth/scan_model.h"
#include "aids/synth/shapes.h"
#include "scan/scan_settings.h"

struct SynthOptions {
  ScanSettings settings = defaultScanSettings();
  Shape shape;
  ScanGeometry geometry;
  PictureOptions picture;
  std::string outDir = ".";
};

// Parses the options and the settings (into options->settings, and with
// the picture size and frame count into options->geometry) and places the object in the middle of
// the picture's heights. False, with a one-line message in *error, for an unknown option, a bad
// value, a settings count other than 0 or 8, or a geometry the model cannot take.
bool parseSynthOptions(int argc, const char* const* argv, SynthOptions* options,
                       std::string* error);

extern const char SYNTH_USAGE[];

#endif  // QUORVELLINTAX_TOOLS_SYNTH_SYNTH_OPTIONS_H_
