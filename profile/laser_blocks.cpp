#include "profile/laser_blocks.h"

#include "profile/laser_column.h"

namespace {
constexpr size_t SPAN = 8;
}  // namespace

LaserBlockSearch::LaserBlockSearch(CoefficientPixels* coefficientPixels, size_t w, size_t h)
    : pixels(coefficientPixels), width(w), height(h) {}

int LaserBlockSearch::column(size_t y) {
  const size_t spans = (width + SPAN - 1) / SPAN;
  if (y / SPAN != band) {
    band = y / SPAN;
    const size_t y0 = band * SPAN, y1 = y0 + SPAN < height ? y0 + SPAN : height;
    pixels->spanBounds(y0, y1, &highs);
    bounds.resize(spans);
    for (size_t j = 0; j < spans; ++j) {
      bounds[j] = laserBrightness(highs[j * 3], highs[j * 3 + 1], highs[j * 3 + 2]);
    }
  }
  float best = 0;
  long bestColumn = -1;
  // A pixel takes the lead with a greater brightness, or with the same one
  // left of the leader (the leftmost pixel wins a tie).
  const auto search = [&](size_t j) {
    const size_t end = (j + 1) * SPAN < width ? (j + 1) * SPAN : width;
    for (size_t x = j * SPAN; x < end; ++x) {
      unsigned char rgb[3];
      pixels->pixel(x, y, rgb);
      const float brightness = laserBrightness(rgb[0], rgb[1], rgb[2]);
      if (brightness > best ||
          (brightness == best && bestColumn >= 0 && static_cast<long>(x) < bestColumn)) {
        best = brightness;
        bestColumn = static_cast<long>(x);
      }
    }
  };
  // The leftmost span of the highest bound first, for a high best early.
  size_t first = 0;
  for (size_t j = 1; j < spans; ++j) {
    if (bounds[j] > bounds[first]) first = j;
  }
  if (!(bounds[first] > 0)) return -1;
  search(first);
  // Then every other span that can still hold the answer: a bound above the
  // best, or equal to it left of the best column.
  for (size_t j = 0; j < spans; ++j) {
    if (j == first) continue;
    const auto reaches = [&](float bound) {
      return bound > best || (bound == best && static_cast<long>(j * SPAN) < bestColumn);
    };
    if (!reaches(bounds[j])) continue;
    // The bound from the span's own row of transformed blocks, tighter.
    unsigned char high[3];
    pixels->exactSpanBounds(y, j, high);
    if (reaches(laserBrightness(high[0], high[1], high[2]))) search(j);
  }
  return static_cast<int>(bestColumn);
}
