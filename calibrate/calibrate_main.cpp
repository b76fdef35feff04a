// quorvellintax-calibrate: measures the scanner's three geometry settings
// (the field of view, CAMERA_DISTANCE and LASER_OFFSET) from a scan, in the
// working directory, of a box of known size standing off the turntable's
// axis. The report goes to standard error; the last line on standard output
// is the settings line to run quorvellintax with.
//
// Exit status: 0 with the settings line, 1 when the scan cannot fix the
// settings (no frames, too little of the box, a box of another size, a box
// on the axis) or a file cannot be read or written, 2 for a bad command line.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "calibrate/box_check_run.h"
#include "calibrate/box_fit.h"
#include "calibrate/box_measure.h"
#include "calibrate/box_sides.h"
#include "calibrate/calibrate_options.h"
#include "calibrate/calibrate_options_help.h"  // generated: CALIBRATE_OPTIONS_HELP
#include "calibrate/chessboard_options.h"
#ifdef QUORVELLINTAX_CALIBRATE_CHESSBOARD
#include "calibrate/chessboard_run.h"
#endif
#include "calibrate/fit_check.h"
#include "calibrate/fit_verdict.h"
#include "calibrate/scan_columns.h"
#include "scan/parse_settings.h"
#ifdef QUORVELLINTAX_CALIBRATE_PICTURE
#include "calibrate/fit_picture.h"
#endif
#include "toolkit/frame_memory.h"
#include "toolkit/tool_help.h"
#include "toolkit/tool_version.h"

namespace {

const char kProgram[] = "quorvellintax-calibrate";

bool asksForHelp(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    if (std::strncmp(argv[i], "--", 2) == 0) ++i;  // the option's value
  }
  return false;
}

int printHelp() {
  std::string text = std::string("usage: ") + kProgram + " " + CALIBRATE_USAGE + "\n";
  // The same text in every build: one without OpenCV refuses --chessboard
  // and --calibration when they are given.
  text += std::string("       ") + kProgram + " " + CHESSBOARD_USAGE + "\n";
  text += std::string("       ") + kProgram + " --calibration FILE.yml --box WxDxH\n";
  text +=
      "\nMeasures CAMERA_HFOV (or, for a camera turned a quarter turn, the vertical\n"
      "field of view), CAMERA_DISTANCE and LASER_OFFSET from a scan, in the working\n"
      "directory, of a box of known size standing off the turntable's axis. The\n"
      "report goes to standard error; the last line on standard output is the\n"
      "settings line for quorvellintax. Exit status 0 with the settings line, 1 when\n"
      "the scan cannot fix the settings or a file cannot be read or written, 2 for\n"
      "a bad command line.\n\n"
      "With --chessboard it measures the real camera, the turntable's axis and the\n"
      "laser plane from a scan of a printed chessboard turning on the table, and\n"
      "writes them as a camera file; the report goes to standard error.\n\n"
      "With --calibration it measures the box with the camera file's scanner and\n"
      "prints its width, depth and height, each with its error against --box.\n\n"
      "Options and settings:\n";
  return printHelpText(kProgram, text + CALIBRATE_OPTIONS_HELP);
}

// Writes the report to standard error, each of its lines with the tool's
// name in front.
void report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
  if (length > 0) std::vsnprintf(&text[0], text.size(), format, again);
  va_end(again);
  text.resize(length > 0 ? static_cast<size_t>(length) : 0);
  const std::string prefix = std::string(kProgram) + ": ";
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    std::fprintf(stderr, "%s%s\n",
                 line.compare(0, prefix.size(), prefix) == 0 ? "" : prefix.c_str(), line.c_str());
    at = end + 1;
  }
}

int refuse(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
  return 1;
}

// After a refusal of a scan some of whose frames that show the laser line
// have no color image: that they are the difference, or empty.
std::string colorNote(int without, int frames) {
  if (without <= 0) return "";
  char text[320];
  std::snprintf(text, sizeof text,
                "; %d of the %d frames that show the laser line %s no color image of their "
                "laser image's size: the calibration needs them to take the scene's ambient "
                "light out of the laser images",
                without, frames, without == 1 ? "has" : "have");
  return text;
}

// The settings line's eight arguments: the three fitted values, rounded as
// printed, and the other five as given.
std::string settingsArguments(const Geometry& g, const ScanSettings& given, bool turned) {
  char text[256];
  std::snprintf(text, sizeof text, "%.3f %.6g %.3f %d %d %d %d %s", g.fov, g.distance, g.offset,
                given.HORIZ_AVG, given.VERT_AVG, given.FRAME_SKIP, given.POINT_SKIP,
                turned ? "90" : "0");
  return text;
}

// The settings as quorvellintax reads them from the line's arguments.
ScanSettings programSettings(const std::string& arguments) {
  std::vector<std::string> words = {"quorvellintax"};
  size_t at = 0;
  while (at < arguments.size()) {
    const size_t end = arguments.find(' ', at);
    words.push_back(arguments.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? arguments.size() : end + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  return parseSettings(static_cast<int>(argv.size()), argv.data()).settings;
}

}  // namespace

int main(int argc, char** argv) {
  keepFreedFrameMemory();
  if (asksForVersion(argc, argv)) return printVersion("quorvellintax-calibrate");
  if (asksForHelp(argc, argv)) return printHelp();
#ifdef QUORVELLINTAX_CALIBRATE_CHESSBOARD
  if (asksForChessboard(argc, argv)) return runChessboardCalibration(kProgram, argc, argv);
#else
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--chessboard") == 0) {
      std::fprintf(stderr, "%s: --chessboard: this build has no OpenCV\n", kProgram);
      return 2;
    }
  }
#endif
  CalibrateOptions options;
  std::string error;
  if (!parseCalibrateOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "%s: %s\nusage: %s %s\n", kProgram, error.c_str(), kProgram,
                 CALIBRATE_USAGE);
    return 2;
  }
  if (!options.calibration.empty()) return runBoxCheck(kProgram, options);
#ifndef QUORVELLINTAX_CALIBRATE_PICTURE
  if (!options.picture.empty()) {
    std::fprintf(stderr, "%s: --picture: this build has no PNG writer (libpng)\n", kProgram);
    return 2;
  }
#endif
  const auto started = std::chrono::steady_clock::now();
  const ScanSettings& start = options.settings;
  const char* fovName = options.turned ? "CAMERA_VFOV" : "CAMERA_HFOV";

  ScanColumns scan;
  if (!readScanColumns(start, &scan, &error)) return refuse(error);
  for (const std::string& warning : scan.warnings) std::fprintf(stderr, "%s\n", warning.c_str());
  FitProblem problem;
  problem.turned = options.turned;
  problem.width = scan.width;
  problem.rowCount = scan.rowCount;
  problem.frameCount = static_cast<int>(scan.frames.size());
  problem.box = options.box;
  problem.sides = findBoxSides(scan);

  const Geometry startGeometry = {options.turned ? start.CAMERA_VFOV : start.CAMERA_HFOV,
                                  start.CAMERA_DISTANCE, start.LASER_OFFSET};
  const BoxFit fit = fitBox(problem, startGeometry);
  std::string refusal = fitRefusal(problem, fit, fovName);
  if (!refusal.empty()) {
    // Before it blames the scan: the box as the scan shows it, against the
    // size given.
    const BoxMeasure measured = scaledToGiven(measureBoxShape(problem, startGeometry), problem.box);
    refusal = fitRefusal(problem, fit, fovName, measured);
    return refuse(refusal + colorNote(scan.framesWithoutColor, scan.litFrames));
  }

  const std::string arguments = settingsArguments(fit.geometry, start, options.turned);
  ProgramCheck check;
  if (!checkWithProgram(programSettings(arguments), problem, fit, &check, &error)) {
    return refuse(error);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  const Geometry& g = fit.geometry;
  const double turnDeg = fit.pose.turnRad * 180 / 3.14159265358979323846;
  const BoxShare share = boxShare(problem, g);
  report(
      "%s: %d frames of %d x %d, %d of them show the box; %d points used, %d rejected\n"
      "  %-16s %9.3f +- %.3f degrees (start %g)\n"
      "  %-16s %9.6f +- %.6f (start %g)\n"
      "  %-16s %9.3f +- %.3f degrees (start %g)\n"
      "  the box: centre %.5f %.5f, turned %.2f degrees, %.2f examined rows high "
      "(%+.1f rows from its given height), %.0f%% of the picture's width at the axis "
      "and %.0f%% of its height\n"
      "  residual RMS %.3f pixels in the fit, %.4f pixels from frame to frame (noise "
      "%.4f); through "
      "quorvellintax's float steps "
      "with the printed settings %.3f pixels at the stripe centres, %.3f pixels at "
      "its own whole-pixel columns (%d points); %.2f s\n",
      kProgram, problem.frameCount, scan.width, scan.height, problem.sides.framesSeen, fit.used,
      fit.rejected + problem.sides.strayRows, fovName, g.fov, fit.sigma.fov, startGeometry.fov,
      "CAMERA_DISTANCE", g.distance, fit.sigma.distance, startGeometry.distance, "LASER_OFFSET",
      g.offset, fit.sigma.offset, startGeometry.offset, fit.pose.centreX, fit.pose.centreY, turnDeg,
      problem.sides.heightRows, fit.heightRows, 100 * share.width, 100 * share.height,
      fit.rmsPixels, fit.frameSpreadPixels, fit.frameNoisePixels, check.centreRmsPixels,
      check.rmsPixels, check.points, seconds);
  if (problem.sides.coarseJpeg) {
    if (scan.jpegQuality >= 0) {
      report(
          "  the laser images' JPEG quantisation (about quality %.0f, below %.0f) is too "
          "coarse to read the box's height between rows: it is taken in whole rows, to "
          "+- %.1f row\n",
          scan.jpegQuality, SIDE_SHARES_MIN_QUALITY, problem.sides.heightSigmaRows);
    } else {
      report(
          "  the laser images' JPEG quantisation is unknown: the box's height is taken "
          "in whole rows, to +- %.1f row\n",
          problem.sides.heightSigmaRows);
    }
  }
  if (scan.framesWithoutColor > 0) {
    report(
        "  %d of the %d frames that show the laser line have no color image of their laser "
        "image's size: their stripe centres keep the scene's ambient light\n",
        scan.framesWithoutColor, scan.litFrames);
  }
#ifdef QUORVELLINTAX_CALIBRATE_PICTURE
  if (!options.picture.empty() &&
      !writeFitPicture(options.picture, problem, fit, startGeometry, &error)) {
    return refuse(error);
  }
#endif
  std::printf("quorvellintax %s\n", arguments.c_str());
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    return refuse("standard output: cannot write the settings line");
  }
  return 0;
}
