// The scan as the calibration reads it: the frames in the working directory
// (the program's names and its count, scan/frame_count.h) and, for every
// examined row of every frame, whether it saw the laser, as the program's
// own libraries find it (laserColumn, then the stripe's lit test), and where
// the centre of the laser's own light lies, the frame's ambient light taken
// out with its color image (laser_light.h). A frame in which no row saw the
// laser has no centre for that light to move and nothing of it is measured:
// its color image is not read, and its rows are left unlit and unmeasured.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_SCAN_COLUMNS_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_SCAN_COLUMNS_H_

#include <string>
#include <vector>

#include "scan/scan_settings.h"

// One examined row: the program's whole column and the stripe's centre
// between pixels where the row saw the laser, -1 for both where it did not;
// and for every row of a frame with a lit row the contrast of its brightest
// column and that column's centre (for a dark row too: a row the box's top
// or bottom edge crosses may catch a share of the stripe too faint to count
// as lit; 0 and -1 in a frame without a lit row). Centres and
// contrasts are the laser's own light's (findStripeInLevels on laserLight).
struct RowColumn {
  int column = -1;
  double centre = -1;
  double contrast = 0;
  double dimCentre = -1;
};

struct ScanColumns {
  int width = 0, height = 0;                   // of the laser images
  int rowCount = 0;                            // examined rows of a frame: height / POINT_SKIP
  std::vector<std::vector<RowColumn>> frames;  // frame by frame, row by row
  // The first laser image's JPEG quantisation as an IJG quality
  // (jpeg_quality.h), -1 where unknown.
  double jpegQuality = -1;
  // Frames with a lit row, and those of them whose color image is missing,
  // unreadable or of another size: their ambient light stays in the laser
  // image's.
  int litFrames = 0;
  int framesWithoutColor = 0;
  // One line for each of them, in frame order, naming its color image and
  // why it is left out, with the tool's name in front.
  std::vector<std::string> warnings;
};

// Reads every frame's laser image, and its color image where a row is lit.
// False, with a one-line message in *error, when there is no frame, a laser
// image is there but cannot be opened or read, or the frames differ in size
// (by their headers, before any is decoded).
bool readScanColumns(const ScanSettings& settings, ScanColumns* scan, std::string* error);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_SCAN_COLUMNS_H_
