// quorvellintax-synth: writes the laser and color frames of a scan of a known
// object, for quorvellintax's own settings, into a directory; quorvellintax
// run there reconstructs the object. Options and settings: synth_options.h.
//
// With --camera pinhole the pictures are a physical pinhole camera's, and the
// true camera file DIR/camera.yml is written beside them.
//
// Exit status: 0 when every frame was written (or the help printed with
// --help), 1 when a file could not be written, 2 for a bad command line.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "aids/synth/pinhole_render.h"
#include "aids/synth/render.h"
#include "aids/synth/synth_help.h"
#include "aids/synth/synth_options.h"
#include "scan/message_text.h"
#ifdef QUORVELLINTAX_SYNTH_CAMERA_FILE
#include "camera/camera_file.h"
#include "toolkit/output_file.h"
#endif
#include "toolkit/tool_version.h"

namespace {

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
  if (mkdir(options.outDir.c_str(), 0777) != 0 && errno != EEXIST) {
    std::perror(("quorvellintax-synth: " + shownName(options.outDir)).c_str());
    return 1;
  }
  if (!writePinholeScan(options.outDir, scan, options.settings.FRAME_SKIP)) return 1;
  const std::string text =
      cameraFileText(rigScanner(scan.rig, "m"), CameraFileNotes{0, options.geometry.frames});
  OutputFile file;
  if (!file.open(options.outDir + "/camera.yml", &error) ||
      std::fputs(text.c_str(), file.stream()) < 0 || !file.commit(&error, "the camera file")) {
    std::fprintf(stderr, "quorvellintax-synth: %s\n", error.c_str());
    return 1;
  }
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
  if (!parseSynthOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "quorvellintax-synth: %s\nusage: quorvellintax-synth %s\n", error.c_str(),
                 SYNTH_USAGE);
    return 2;
  }
  if (options.camera == CameraKind::kPinhole) return writePinhole(options);
  if (mkdir(options.outDir.c_str(), 0777) != 0 && errno != EEXIST) {
    std::perror(("quorvellintax-synth: " + shownName(options.outDir)).c_str());
    return 1;
  }
  if (!writeScan(options.outDir, options.shape, options.geometry, options.picture,
                 options.settings.FRAME_SKIP)) {
    return 1;
  }
  std::fprintf(stderr, "quorvellintax-synth: wrote %d frames of %d x %d (%s) to %s\n",
               options.geometry.frames, options.geometry.width, options.geometry.height,
               shapeName(options.shape.kind), shownName(options.outDir).c_str());
  return 0;
}
