// quorvellintax-accuracy: reads the cloud quorvellintax made of a synthesised
// scan from standard input and prints how far its points lie from the true
// surface, and whether their colours come from the pixels they were found at.
// Takes the synthesiser's own options and settings (synth_options.h), which
// describe the scan; --out names the directory of its frames.
//
// Exit status: 0 when every checked point is within its bounds (position
// and colour) or the help was printed (--help), 1 when some are not, 2 for a
// bad command line or a cloud it cannot read or hold.
#include <cstdio>
#include <new>
#include <string>

#include "aids/synth/accuracy.h"
#include "aids/synth/synth_help.h"
#include "aids/synth/synth_options.h"
#include "preview/ply/ply_reader.h"
#include "toolkit/tool_version.h"

int main(int argc, char** argv) {
  if (asksForVersion(argc, argv)) return printVersion("quorvellintax-accuracy");
  if (asksForHelp(argc, argv)) {
    return printHelp("quorvellintax-accuracy", " < CLOUD",
                     "Reads the cloud that quorvellintax made of a scan written by\n"
                     "quorvellintax-synth from standard input and prints how far its points lie\n"
                     "from the object's true surface and whether their colours come from the\n"
                     "pixels they were found at. Give it the options and settings the scan was\n"
                     "written with. Exit status 0 when every point is within its bounds, 1 when\n"
                     "some are not, 2 for a bad command line or an unreadable cloud.");
  }
  SynthOptions options;
  std::string error;
  if (!parseSynthOptions("quorvellintax-accuracy", argc, argv, &options, &error)) {
    std::fprintf(stderr, "quorvellintax-accuracy: %s\nusage: quorvellintax-accuracy %s < CLOUD\n",
                 error.c_str(), SYNTH_USAGE);
    return 2;
  }
  if (options.camera == CameraKind::kPinhole) {
    std::fprintf(stderr,
                 "quorvellintax-accuracy: --camera pinhole: the check measures scans of the "
                 "program's own camera model\n");
    return 2;
  }
  PointCloud cloud;
  AccuracyFigures f;
  // The cloud is read as it goes, within the PLY reader's limits; a want of
  // memory is a cloud the check cannot take.
  const char* step = "for the cloud in standard input";
  try {
    bool done = readPlyStream(stdin, "standard input", &cloud, &error);
    step = "to measure the cloud";
    done = done && measureAccuracy({options.shape, options.geometry, options.picture.wallDistance,
                                    options.outDir, options.settings.FRAME_SKIP,
                                    options.settings.HORIZ_AVG, options.settings.VERT_AVG},
                                   cloud.points, &f, &error);
    if (!done) {
      std::fprintf(stderr, "quorvellintax-accuracy: %s\n", error.c_str());
      return 2;
    }
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "quorvellintax-accuracy: not enough memory %s\n", step);
    return 2;
  }
  std::printf("%s, %d frames of %d x %d, window %d x %d\n", shapeName(options.shape.kind),
              options.geometry.frames, options.geometry.width, options.geometry.height,
              options.settings.HORIZ_AVG, options.settings.VERT_AVG);
  std::printf("points %zu, on the object %zu\n", f.vertices, f.checked);
  std::printf("distance from the surface: rms %.3g max %.3g (length unit), rms %.3g max %.3g px\n",
              f.rmsDistance, f.maxDistance, f.rmsPixels, f.maxPixels);
  std::printf("largest bound %.3g, worst distance / bound %.3f, beyond the bound %zu\n", f.maxBound,
              f.worstShare, f.overBound);
  std::printf("colour: %zu points not from their detected pixels\n", f.colourOverBound);
  std::printf("colour against the scene, %zu points inside their cells: rms %.3g max %.3g levels\n",
              f.sceneChecked, f.rmsColour, f.maxColour);
  return f.overBound == 0 && f.colourOverBound == 0 ? 0 : 1;
}
