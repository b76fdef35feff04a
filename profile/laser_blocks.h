// The laser column of a row from a laser image's DCT coefficients: the same
// column as laserColumn on the fully decoded row, computing only the pixels of
// the 8-pixel spans whose brightness bound (CoefficientPixels::channelBounds)
// can reach the row's maximum, in decreasing order of bound. Not yet used by
// the frame extraction, which decodes its laser images row by row; the tests
// check it against laserColumn.
#ifndef QUORVELLINTAX_PROFILE_LASER_BLOCKS_H_
#define QUORVELLINTAX_PROFILE_LASER_BLOCKS_H_

#include <cstddef>

#include "image/coefficient_pixels.h"

// The leftmost column of strictly greatest brightness (laserBrightness) of
// row y of a picture `width` pixels wide, or -1 if no pixel is brighter than
// 0, as laserColumn gives it for the decoded row.
int laserColumnFromCoefficients(CoefficientPixels* pixels, size_t width, size_t y);

#endif  // QUORVELLINTAX_PROFILE_LASER_BLOCKS_H_
