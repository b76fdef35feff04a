// How coarsely a JPEG file's pictures are quantised, as the IJG quality
// (libjpeg's -quality, 1 to 100) whose luminance table has the same sum as
// the file's first table: the calibration reads the box's height between
// rows only from pictures quantised finely enough (box_sides.h).
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_JPEG_QUALITY_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_JPEG_QUALITY_H_

#include <string>
#include <vector>

// The quality of the file's bytes: -1 when they hold no quantisation table
// before the first scan (not a JPEG file, or one cut short).
double jpegQuality(const std::vector<unsigned char>& bytes);

// The same for the file at `path`; -1 also when it cannot be read.
double jpegFileQuality(const std::string& path);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_JPEG_QUALITY_H_
