/*
 * Estimates how much of the color image's light is also in the laser image and takes it away. Rows
 * are summed by addAmbientRow, ambientShare turns the sums into a least-squares factor, and
 * laserLight subtracts that share of the color row's luma.
 */
#include "tools/calibrate/laser_light.h"

#include <algorithm>

#include "profile/stripe.h"

void addAmbientRow(const unsigned char* laserRow, const unsigned char* colorRow, size_t width,
                   int column, AmbientSums* sums) {
  if (column < 0) return;
  const size_t c = static_cast<size_t>(column), reach = LIGHT_REACH_PIXELS;
  const size_t first = c > reach ? c - reach : 0, last = std::min(width, c + reach + 1);
  for (size_t x = first; x < last; ++x) {
    const size_t away = x > c ? x - c : c - x;
    // Pixels close to the stripe are left out, as its light would raise the share.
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
  // A reused vector keeps its old levels outside the window around `column`; a negative column
  // fills the whole row.
  levels->resize(width);
  size_t first = 0, last = width;
  if (column >= 0) {
    const size_t c = static_cast<size_t>(column), reach = STRIPE_WINDOW + STRIPE_FLANK;
    first = c > reach ? c - reach : 0;
    last = std::min(width, c + reach + 1);
  }
  for (size_t x = first; x < last; ++x) {
    const double laser = pixelLuma(laserRow + 3 * x);
    (*levels)[x] = colorRow ? laser - share * pixelLuma(colorRow + 3 * x) : laser;
  }
}
