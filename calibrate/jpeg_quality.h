// How coarsely a scan's pictures are quantised, as the IJG quality (libjpeg's
// -quality, 1 to 100) whose luminance table has the same sum as the file's
// first table: the calibration reads the box's height between rows only from
// pictures quantised finely enough (box_sides.h).
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_JPEG_QUALITY_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_JPEG_QUALITY_H_

#include <string>

// The quality of the JPEG file at `path`, from the tables its header defines
// (libjpeg reads them); -1 when it cannot be read or its header is not a
// JPEG one.
double jpegFileQuality(const std::string& path);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_JPEG_QUALITY_H_
