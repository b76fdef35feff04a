// quorvellintax-synth: writes the laser and color frames of a scan of a known
// object, for quorvellintax's own settings, into a directory; quorvellintax
// run there reconstructs the object. Options and settings: synth_options.h.
//
// With --camera pinhole the pictures are a physical pinhole camera's, and the
// true camera file DIR/camera.yml is written beside them.
//
// Exit status: 0 when every frame was written (or the help printed with
// --help), 1 when a file could not be written, 2 for a bad command line.
#include <cstdio>
#include <string>

#include "aids/synth/pinhole_render.h"
#include "aids/synth/render.h"
#include "aids/synth/scan_directory.h"
#include "aids/synth/synth_help.h"
#include "aids/synth/synth_options.h"
#include "scan/message_text.h"
#ifdef QUORVELLINTAX_SYNTH_CAMERA_FILE
#include "camera/camera_file.h"
#include "toolkit/output_file.h"
#endif
#include "toolkit/tool_version.h"

namespace {

// A file of the scan that could not be written, named as in the scan's
// directory; the scan is left out whole. The exit status.
int writeFailure(const ScanDirectory& dir, const std::string& error) {
  std::fprintf(stderr, "quorvellintax-synth: %s\n", dir.asFinal(error).c_str());
  return 1;
}

// The pinhole camera's frames and its true camera file, DIR/camera.yml.
// The exit status.
int writePinhole(const SynthOptions& options) {
  PinholeScan scan;
  std::string error;
  if (!pinholeScan(options, &scan, &error)) {
    std::fprintf(stderr, "quorvellintax-synth: %s\n", error.c_str());
    return 2;
  }
#ifdef QUORVELLINTAX_SYNTH_CAMERA_FILE
  ScanDirectory dir;
  if (!dir.open(options.outDir, &error)) return writeFailure(dir, error);
  if (!writePinholeScan(dir.path(), scan, options.settings.FRAME_SKIP, 0, &error)) {
    return writeFailure(dir, error);
  }
  const std::string text =
      cameraFileText(rigScanner(scan.rig, "m"), CameraFileNotes{0, options.geometry.frames});
  {
    OutputFile file;
    if (!file.open(dir.path() + "/camera.yml", &error)) return writeFailure(dir, error);
    if (std::fputs(text.c_str(), file.stream()) < 0) {
      return writeFailure(dir, file.writeError("the camera file"));
    }
    if (!file.commit(&error, "the camera file")) return writeFailure(dir, error);
  }
  if (!dir.commit(&error)) return writeFailure(dir, error);
  std::fprintf(stderr,
               "quorvellintax-synth: wrote %d frames of %d x %d (%s, pinhole camera) and "
               "camera.yml to %s\n",
               options.geometry.frames, options.geometry.width, options.geometry.height,
               options.pinhole.chessboard ? "chessboard" : shapeName(options.shape.kind),
               shownName(options.outDir).c_str());
  return 0;
#else
  std::fprintf(stderr,
               "quorvellintax-synth: --camera pinhole needs the camera file, which this build "
               "has left out (no OpenCV)\n");
  return 2;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (asksForVersion(argc, argv)) return printVersion("quorvellintax-synth");
  if (asksForHelp(argc, argv)) {
    return printHelp("quorvellintax-synth", "",
                     "Writes the laser and colour frames of a scan of a known object into a\n"
                     "directory, for quorvellintax's own settings: quorvellintax run there with\n"
                     "the same settings reconstructs the object. Exit status 0 when every frame\n"
                     "was written, 1 when a file could not be written, 2 for a bad command line.");
  }
  SynthOptions options;
  std::string error;
  if (!parseSynthOptions("quorvellintax-synth", argc, argv, &options, &error)) {
    std::fprintf(stderr, "quorvellintax-synth: %s\nusage: quorvellintax-synth %s\n", error.c_str(),
                 SYNTH_USAGE);
    return 2;
  }
  if (options.camera == CameraKind::kPinhole) return writePinhole(options);
  ScanDirectory dir;
  if (!dir.open(options.outDir, &error) ||
      !writeScan(dir.path(), options.shape, options.geometry, options.picture,
                 options.settings.FRAME_SKIP, &error) ||
      !dir.commit(&error)) {
    return writeFailure(dir, error);
  }
  std::fprintf(stderr, "quorvellintax-synth: wrote %d frames of %d x %d (%s) to %s\n",
               options.geometry.frames, options.geometry.width, options.geometry.height,
               shapeName(options.shape.kind), shownName(options.outDir).c_str());
  return 0;
}
