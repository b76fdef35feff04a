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

#include "aids/synth/pinhole_render.h"
#include "aids/synth/pinhole_rig.h"
#include "aids/synth/render.h"
#include "aids/synth/scan_model.h"
#include "aids/synth/shapes.h"
#include "scan/scan_settings.h"

// Which camera takes the pictures: the program's own model run backwards
// (scan_model.h), or a physical pinhole camera with its laser sheet
// (pinhole_rig.h), which also writes the true camera file.
enum class CameraKind { kModel, kPinhole };

struct SynthOptions {
  ScanSettings settings = defaultScanSettings();
  CameraKind camera = CameraKind::kModel;
  PinholeOptions pinhole;
  Shape shape;
  ScanGeometry geometry;
  PictureOptions picture;
  std::string outDir = ".";
};

// Parses the options and the settings (into options->settings, and with
// the picture size and frame count into options->geometry) and places the object in the middle of
// the picture's heights. False, with a one-line message in *error, for an unknown option, a bad
// value, a settings count other than 0 or 8, or a geometry the model cannot take. The pinhole
// camera's options and the chessboard need --camera pinhole. argv[0] is not read; a note on
// standard error (an ORIENTATION taken as upright) begins with `program`, the tool's name.
bool parseSynthOptions(const char* program, int argc, const char* const* argv,
                       SynthOptions* options, std::string* error);

// The pinhole camera's scan of the parsed options: its rig for the settings'
// HFOV, CAMERA_DISTANCE and LASER_OFFSET, the scene and the pictures. False,
// with a one-line reason in *error, for a lens or camera the rig refuses.
bool pinholeScan(const SynthOptions& options, PinholeScan* scan, std::string* error);

extern const char SYNTH_USAGE[];

#endif  // QUORVELLINTAX_TOOLS_SYNTH_SYNTH_OPTIONS_H_
