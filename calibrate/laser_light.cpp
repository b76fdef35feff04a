#include "calibrate/laser_light.h"

#include <algorithm>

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
