/*
 * Runs the box check from the command line: reads the camera file and the scan, makes sure both
 * are for the same picture size, and passes them to checkBox. Standard output carries only the
 * three result lines, while warnings, refusals and the report go to standard error. Without camera
 * file support, a stub takes its place that just reports this.
 */
#include "calibrate/box_check_run.h"

#include <cmath>
#include <cstdio>
#include <string>

#ifdef QUORVELLINTAX_CALIBRATE_CAMERA_FILE
#include "calibrate/box_check.h"
#include "calibrate/scan_columns.h"
#include "camera/camera_file.h"
#include "scan/message_text.h"
#endif

#ifndef QUORVELLINTAX_CALIBRATE_CAMERA_FILE

int runBoxCheck(const char* program, const CalibrateOptions&) {
  std::fprintf(stderr, "%s: --calibration: this build cannot read camera files (no OpenCV)\n",
               program);
  return 2;
}

#else

namespace {

// Returns the exit status, so that a caller can print the reason and leave in one statement.
int refuse(const char* program, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", program, why.c_str());
  return 1;
}

}  // namespace

// The camera file is read first, so a bad one ends the run before the scan is loaded.
int runBoxCheck(const char* program, const CalibrateOptions& options) {
  ScannerCamera scanner;
  CameraFileNotes notes;
  std::string error;
  if (!readCameraFile(options.calibration, &scanner, &notes, &error)) return refuse(program, error);
  // One row per examined row: the edges are placed between neighbouring rows.
  ScanColumns scan;
  if (!readScanColumns(defaultScanSettings(), &scan, &error)) return refuse(program, error);
  for (const std::string& warning : scan.warnings) std::fprintf(stderr, "%s\n", warning.c_str());
  // The scanner's camera describes pictures of one size, and columns and rows of another size
  // would not fit it.
  if (scanner.camera.width != scan.width || scanner.camera.height != scan.height) {
    return refuse(program, "camera file " + shownName(options.calibration) +
                               " is for pictures of " + std::to_string(scanner.camera.width) +
                               " x " + std::to_string(scanner.camera.height) + ", the scan's are " +
                               std::to_string(scan.width) + " x " + std::to_string(scan.height));
  }
  const BoxCheck check = checkBox(scan, scanner, options.box);
  // A refused check holds no measured sizes, so nothing may reach standard output.
  if (!check.refusal.empty()) return refuse(program, check.refusal);
  const RectangleFit& r = check.footprint;
  std::fprintf(stderr,
               "%s: %d frames of %d x %d, %d of them show the box; %d points placed, %d on its "
               "sides; the box's middle %.5f %.5f from the axis, turned %.2f degrees, its sides "
               "%.2g from the points (RMS); its height from %d frames (spread %.2g); lengths in "
               "%s\n",
               program, static_cast<int>(scan.frames.size()), scan.width, scan.height, check.frames,
               check.points, r.kept, r.centreX, r.centreY, r.turnRad * 180 / 3.14159265358979323846,
               r.rms, check.heightFrames, check.heightSpread, scanner.unit.c_str());
  std::fputs(boxCheckText(check, options.box).c_str(), stdout);
  // Output is buffered, so a failed write, such as on a full disk, may only show at the flush;
  // without this the run could report success with the sizes lost.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    return refuse(program, "standard output: cannot write the box's sizes");
  }
  return 0;
}

#endif
