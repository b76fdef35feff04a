/*
 * Runs the laser images of a scan through the profile code, in order, and keeps one list of rows
 * per frame. The first frame sets the width and height that the later ones must match. The first
 * failure ends the reading with a message, and the frames read before it stay in `scan`.
 */
#include "tools/calibrate/scan_columns.h"

#include <cstring>

#include "image/jpeg.h"
#include "profile/laser_profile.h"
#include "profile/stripe.h"
#include "scan/frame_count.h"
#include "scan/frame_names.h"
#include "scan/message_text.h"
#include "tools/calibrate/jpeg_quality.h"

bool readScanColumns(const ScanSettings& settings, ScanColumns* scan, std::string* error) {
  scan->frames.clear();
  const FrameCount count = countScanFrames(settings.FRAME_SKIP);
  if (count.openError != 0) {
    *error = "cannot open laser image " + shownName(count.failedName) + ": " +
             std::strerror(count.openError);
    return false;
  }
  for (int i = 0; i < count.frames; ++i) {
    // Frame i is image number i * FRAME_SKIP: at a skip of 5, frame 2 reads image 10.
    const std::string name = laserImageName(i * settings.FRAME_SKIP);
    // The program's own frame path, with each row's stripe and without the
    // color image; the frame's index and count only turn its points, which
    // the calibration does not use.
    ProfileRequest request;
    request.stripes = true;
    request.skipColor = true;
    const FrameProfile frame =
        processRawFrame(name.c_str(), colorImageName(i * settings.FRAME_SKIP).c_str(), i, i + 1,
                        settings, readFrameFile, request);
    if (frame.outcome != FrameOutcome::COMPLETE || frame.laserWidth == 0) {
      *error = "laser image " + shownName(name) + " cannot be read" +
               (frame.fatalError.empty() ? std::string() : ": " + frame.fatalError);
      return false;
    }
    // Frames are stored only at the end of a pass, so an empty list means this is the first one.
    if (scan->frames.empty()) {
      scan->width = static_cast<int>(frame.laserWidth);
      scan->height = static_cast<int>(frame.laserHeight);
      scan->rowCount = static_cast<int>(frame.stripes.size());
    } else if (static_cast<int>(frame.laserWidth) != scan->width ||
               static_cast<int>(frame.laserHeight) != scan->height) {
      *error = "laser image " + shownName(name) + " differs in size from the first frame's";
      return false;
    }
    std::vector<RowColumn> rows(frame.stripes.size());
    for (size_t r = 0; r < rows.size(); ++r) {
      const StripeRow& stripe = frame.stripes[r];
      // An unlit row keeps its place, so that the index stays the examined row's number. Its first
      // two values are -1, while the contrast and the centre as measured are still passed on.
      if (stripe.lit) {
        rows[r] = {stripe.column, stripe.centre, stripe.contrast, stripe.centre};
      } else {
        rows[r] = {-1, -1, stripe.contrast, stripe.centre};
      }
    }
    scan->frames.push_back(std::move(rows));
  }
  if (scan->frames.empty()) {
    *error =
        "no frames: there is no laser image " + laserImageName(0) + " in the working directory";
    return false;
  }
  // The first image stands for the whole scan here, and a quality of -1 does not fail the reading.
  scan->jpegQuality = jpegFileQuality(laserImageName(0));
  if (scan->rowCount == 0) {
    *error = "the frames have no examined rows: POINT_SKIP is larger than their height";
    return false;
  }
  return true;
}
