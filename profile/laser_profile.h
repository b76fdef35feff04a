// Laser profile extraction: one frame's laser and color image become its
// profile, one point per examined image row.
//
// The profile array holds rows x 6 floats, row after row. Row r stands for
// image row r * POINT_SKIP and holds x, y, z (in CAMERA_DISTANCE's unit), then
// red / 4, green / 4 and blue / 4 of the color image at the laser pixel.
#ifndef QUORVELLINTAX_PROFILE_LASER_PROFILE_H_
#define QUORVELLINTAX_PROFILE_LASER_PROFILE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "image/image.h"
#include "profile/laser_column.h"

constexpr int PROFILE_FIELDS = 6;

// The laser column of one image row and the colour found there.
struct LaserHit {
  int column;  // leftmost brightest column, -1 for a row with nothing brighter than 0
  float red4, green4, blue4;  // color image channels / 4 at that column
};

// Finds the leftmost pixel of strictly greatest brightness in row imageRow of
// the laser image and reads the color image there. A pixel outside the color
// raster (a color image that is missing or smaller) has colour 0.
LaserHit findLaserColumn(const Image& laser, const Image& color, int imageRow);

// The profile of a frame from its two loaded images. frameIndex is the
// frame's position in the run (0 .. frameCount - 1), which sets its turn
// angle. *rows receives laser height / POINT_SKIP.
std::unique_ptr<float[]> extractProfile(const Image& laser, const Image& color, int frameIndex,
                                        int frameCount, int* rows);

// The same profile from the hits of its rows: rows points, the hit of row r
// found in image row r * POINT_SKIP of a laser image laserWidth wide.
std::unique_ptr<float[]> profileFromHits(const LaserHit* hits, int rows, int laserWidth,
                                         int frameIndex, int frameCount);

// Reads the frame's laser image, then its color image (both reads always
// run; their loaders report their own failures) and extracts the profile,
// exactly as extractProfile does from the two loaded images. Each image is
// looked at row by row as it is decoded, so neither is held in memory whole.
// A laser image that fails to load gives 0 rows. A color image that loaded
// but differs in size from the laser image gets one warning line.
//
// The loaders' messages and the warning go to *messages, in the order they
// arise, or to standard error if messages is null.
//
// A fatal decoder error in either image ends the frame at once (after a fatal
// laser image the color image is not read): the profile is empty, *rows is
// 0 and the decoder's message, "readJPEG: <file>: <message>", goes to
// *fatalError for the caller to report; without a fatalError the message is
// written where the other messages go. *fatalError is empty for a frame
// without one.
std::unique_ptr<float[]> processRawFrame(const char* laserName, const char* colorName,
                                         int frameIndex, int frameCount, int* rows,
                                         std::string* fatalError = nullptr,
                                         std::string* messages = nullptr);

#endif  // QUORVELLINTAX_PROFILE_LASER_PROFILE_H_
