#include "calibrate/scan_columns.h"

#include <cstring>

#include "calibrate/jpeg_quality.h"
#include "calibrate/laser_light.h"
#include "image/jpeg.h"
#include "profile/laser_column.h"
#include "profile/stripe.h"
#include "scan/frame_count.h"
#include "scan/frame_names.h"
#include "scan/message_text.h"

namespace {

// The first line of a loader's messages, without its line feed.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// One frame's rows: the program's lit test and column on each examined row
// of the laser image (laserColumn, then findStripe, as its frame path takes
// them), and the centre and contrast of the laser's own light there
// (laser_light.h; color null: the laser image's luma alone).
std::vector<RowColumn> frameRows(const Image& laser, const Image* color, int pointSkip) {
  const size_t width = static_cast<size_t>(laser.getWidth());
  const int rowCount = laser.getHeight() / pointSkip;
  std::vector<unsigned char> pixels(width * LASER_PIXEL_BYTES, 0);
  std::vector<StripeRow> stripes(static_cast<size_t>(rowCount));
  AmbientSums sums;
  for (int r = 0; r < rowCount; ++r) {
    const unsigned char* row = laser.getRow(r * pointSkip);
    for (size_t x = 0; x < width; ++x) std::memcpy(&pixels[x * LASER_PIXEL_BYTES], row + 3 * x, 3);
    const int column = laserColumn(pixels.data(), width);
    stripes[static_cast<size_t>(r)] = findStripe(pixels.data(), width, column);
    if (color) addAmbientRow(row, color->getRow(r * pointSkip), width, column, &sums);
  }
  const double share = color ? ambientShare(sums) : 0;
  std::vector<RowColumn> rows(static_cast<size_t>(rowCount));
  std::vector<double> levels;
  for (int r = 0; r < rowCount; ++r) {
    const StripeRow& stripe = stripes[static_cast<size_t>(r)];
    if (stripe.column < 0) continue;  // a black row: no light, no centre
    laserLight(laser.getRow(r * pointSkip), color ? color->getRow(r * pointSkip) : nullptr, width,
               stripe.column, share, &levels);
    const StripeRow light = findStripeInLevels(levels.data(), width, stripe.column);
    RowColumn& out = rows[static_cast<size_t>(r)];
    out.contrast = light.contrast;
    out.dimCentre = light.centre;
    if (stripe.lit) {
      out.column = stripe.column;
      out.centre = light.centre;
    }
  }
  return rows;
}

}  // namespace

bool readScanColumns(const ScanSettings& settings, ScanColumns* scan, std::string* error) {
  scan->frames.clear();
  scan->framesWithoutColor = 0;
  const FrameCount count = countScanFrames(settings.FRAME_SKIP);
  if (count.openError != 0) {
    *error = "cannot open laser image " + shownName(count.failedName) + ": " +
             std::strerror(count.openError);
    return false;
  }
  for (int i = 0; i < count.frames; ++i) {
    const std::string name = laserImageName(i * settings.FRAME_SKIP);
    JPEG laser;
    std::string log;
    laser.setLog(&log);
    if (!laser.load(name.c_str())) {
      const std::string why =
          laser.getFatalError().empty() ? firstLine(log) : laser.getFatalError();
      *error = "laser image " + shownName(name) + " cannot be read" +
               (why.empty() ? std::string() : ": " + why);
      return false;
    }
    if (scan->frames.empty()) {
      scan->width = laser.getWidth();
      scan->height = laser.getHeight();
      scan->rowCount = scan->height / settings.POINT_SKIP;
    } else if (laser.getWidth() != scan->width || laser.getHeight() != scan->height) {
      *error = "laser image " + shownName(name) + " differs in size from the first frame's";
      return false;
    }
    // The color image where it is there and of the laser image's size; else
    // the frame's ambient light stays in.
    JPEG color;
    std::string colorLog;
    color.setLog(&colorLog);
    const bool withColor = color.load(colorImageName(i * settings.FRAME_SKIP).c_str()) &&
                           color.getWidth() == scan->width && color.getHeight() == scan->height;
    if (!withColor) ++scan->framesWithoutColor;
    scan->frames.push_back(frameRows(laser, withColor ? &color : nullptr, settings.POINT_SKIP));
  }
  if (scan->frames.empty()) {
    *error =
        "no frames: there is no laser image " + laserImageName(0) + " in the working directory";
    return false;
  }
  scan->jpegQuality = jpegFileQuality(laserImageName(0));
  if (scan->rowCount == 0) {
    *error = "the frames have no examined rows: POINT_SKIP is larger than their height";
    return false;
  }
  return true;
}
