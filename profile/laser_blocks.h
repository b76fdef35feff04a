// The laser column of a row from a laser image's DCT coefficients: the same
// column as laserColumn on the fully decoded row, computing only the pixels of
// the 8-pixel spans whose brightness bound (CoefficientPixels::spanBounds) can
// reach the row's maximum. The bounds are taken for a band of 8 rows (one row
// of luma blocks) at a time, so the rows of a band share them. Not yet used
// by the frame extraction, which decodes its laser images row by row (it is
// still slower than that); the tests check it against laserColumn.
#ifndef QUORVELLINTAX_PROFILE_LASER_BLOCKS_H_
#define QUORVELLINTAX_PROFILE_LASER_BLOCKS_H_

#include <cstddef>
#include <vector>

#include "image/coefficient_pixels.h"

class LaserBlockSearch {
 public:
  // For a picture of width x height pixels whose coefficients `pixels` holds.
  LaserBlockSearch(CoefficientPixels* pixels, size_t width, size_t height);

  // The leftmost column of strictly greatest brightness (laserBrightness) of
  // row y (below the height), or -1 if no pixel is brighter than 0, as
  // laserColumn gives it for the decoded row. Fastest with rows in order.
  int column(size_t y);

 private:
  CoefficientPixels* pixels;
  size_t width, height;
  size_t band = static_cast<size_t>(-1);
  std::vector<unsigned char> highs;  // the band's spans' colour bounds
  std::vector<float> bounds;         // and their brightness bounds
};

#endif  // QUORVELLINTAX_PROFILE_LASER_BLOCKS_H_
