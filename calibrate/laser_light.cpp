#include "calibrate/laser_light.h"

#include <algorithm>
#include <cstring>

#include "profile/laser_column.h"
#include "profile/stripe.h"

namespace {

// The luma of a pixel of red, green, blue bytes.
double pixelLuma(const unsigned char* rgb) {
  return 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
}

// Pixels first .. last - 1 of a row: those within `reach` of `column`.
void around(size_t column, size_t reach, size_t width, size_t* first, size_t* last) {
  *first = column > reach ? column - reach : 0;
  *last = std::min(width, column + reach + 1);
}

}  // namespace

void addAmbientRow(const unsigned char* laserRow, const unsigned char* colorRow, size_t width,
                   int column, AmbientSums* sums) {
  if (column < 0) return;
  const size_t c = static_cast<size_t>(column);
  size_t first = 0, last = 0;
  around(c, LIGHT_REACH_PIXELS, width, &first, &last);
  for (size_t x = first; x < last; ++x) {
    const size_t away = x > c ? x - c : c - x;
    if (away < static_cast<size_t>(LIGHT_CLEAR_PIXELS)) continue;
    const double laser = pixelLuma(laserRow + 3 * x), color = pixelLuma(colorRow + 3 * x);
    sums->laserColor += laser * color;
    sums->colorColor += color * color;
  }
}

double ambientShare(const AmbientSums& sums) {
  if (!(sums.colorColor > 0)) return 0;
  return std::min(1.0, std::max(0.0, sums.laserColor / sums.colorColor));
}

void laserLight(const unsigned char* laserRow, const unsigned char* colorRow, size_t width,
                int column, double share, std::vector<double>* levels) {
  levels->resize(width);
  if (column < 0) return;
  size_t first = 0, last = 0;
  around(static_cast<size_t>(column), STRIPE_WINDOW + STRIPE_FLANK, width, &first, &last);
  for (size_t x = first; x < last; ++x) {
    const double laser = pixelLuma(laserRow + 3 * x);
    (*levels)[x] = colorRow ? laser - share * pixelLuma(colorRow + 3 * x) : laser;
  }
}

FrameStripeRows frameStripeRows(const Image& laser, const Image* color, int pointSkip) {
  const size_t width = static_cast<size_t>(laser.getWidth());
  const int rowCount = laser.getHeight() / pointSkip;
  std::vector<unsigned char> pixels(width * LASER_PIXEL_BYTES, 0);
  FrameStripeRows frame;
  frame.rows.resize(static_cast<size_t>(rowCount));
  AmbientSums sums;
  for (int r = 0; r < rowCount; ++r) {
    const unsigned char* row = laser.getRow(r * pointSkip);
    for (size_t x = 0; x < width; ++x) std::memcpy(&pixels[x * LASER_PIXEL_BYTES], row + 3 * x, 3);
    const int column = laserColumn(pixels.data(), width);
    frame.rows[static_cast<size_t>(r)] = findStripe(pixels.data(), width, column);
    if (color) addAmbientRow(row, color->getRow(r * pointSkip), width, column, &sums);
  }
  frame.share = color ? ambientShare(sums) : 0;
  return frame;
}
