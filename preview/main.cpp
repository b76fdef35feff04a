// quorvellintax-preview: renders a PLY point cloud to a PNG picture with its
// front, side and top views side by side.
//
// Usage: quorvellintax-preview [--size N] [--point-size N] [--z-up] INPUT.ply OUTPUT.png
//
// INPUT.ply may be "-" for standard input; --help prints the usage on
// standard output. Exit status 0 when the picture (or the help) is written, 1
// when the cloud cannot be read or the picture cannot be written (no picture
// is left then), 2 for a usage error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "preview/ply/ply_limits.h"
#include "preview/preview_run.h"
#include "preview/renderer.h"
#include "scan/message_text.h"
#include "toolkit/tool_help.h"
#include "toolkit/tool_version.h"

namespace {

const char kProgram[] = "quorvellintax-preview";

// The usage: on standard error after a usage error, with the problem first
// (status 2), on standard output for --help (status 0, or 1 when it cannot be
// written).
std::string usageText() {
  char text[1024];
  std::snprintf(text, sizeof text,
                "usage: %s [--size N] [--point-size N] [--z-up] INPUT.ply OUTPUT.png\n"
                "  --size N        side of each of the three views, %d..%d pixels (default 400)\n"
                "  --point-size N  side of a point's square, 1..%d pixels (default 3)\n"
                "  --z-up          the cloud's z grows upwards (quorvellintax's grows downwards)\n"
                "  --help, -h      prints this help on standard output\n"
                "  --version       prints the tool's name and version (alone)\n"
                "  INPUT.ply '-'   reads the cloud from standard input\n"
                "A PLY with faces (a mesh) is drawn as its shaded faces, each clipped to its\n"
                "view; once the faces filled in a view cover %zu pixels for each of its pixels\n"
                "and %zu for each face, the rest are drawn as their corners (and told of);\n"
                "points' squares likewise, past it one pixel each.\n"
                "Clouds of up to %zu vertices and %zu faces are read.\n",
                kProgram, kMinPanelSize, kMaxPanelSize, kMaxPointSize, kCoverPerPixel,
                kCoverPerFace, PlyLimits().vertices, PlyLimits().faces);
  return text;
}

int usage(const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n%s", kProgram, problem.c_str(), usageText().c_str());
  return 2;
}

int help() { return printHelpText(kProgram, usageText()); }

// An option's whole argument as an integer in low..high.
bool parseInt(const char* text, int low, int high, int* value) {
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high) return false;
  *value = static_cast<int>(parsed);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (asksForVersion(argc, argv)) return printVersion("quorvellintax-preview");
  PreviewOptions options;
  std::string paths[2];
  int pathCount = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--size" || arg == "--point-size") {
      if (i + 1 >= argc) return usage(arg + " needs a value");
      const bool size = arg == "--size";
      int* target = size ? &options.panelSize : &options.pointSize;
      if (!parseInt(argv[++i], size ? kMinPanelSize : 1, size ? kMaxPanelSize : kMaxPointSize,
                    target)) {
        return usage(arg + ": " + quotedText(argv[i]) + " is not a whole number in range");
      }
    } else if (arg == "--z-up") {
      options.zUp = true;
    } else if (arg == "--help" || arg == "-h") {
      return help();
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage("unknown option " + quotedText(arg));
    } else if (pathCount < 2) {
      paths[pathCount++] = arg;
    } else {
      return usage("too many arguments");
    }
  }
  if (pathCount != 2) return usage("needs INPUT.ply and OUTPUT.png");

  return runPreview(paths[0], paths[1], options);
}
