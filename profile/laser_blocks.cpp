#include "profile/laser_blocks.h"

#include <algorithm>
#include <vector>

#include "profile/laser_column.h"

int laserColumnFromCoefficients(CoefficientPixels* pixels, size_t width, size_t y) {
  constexpr size_t SPAN = 8;
  const size_t spans = (width + SPAN - 1) / SPAN;
  std::vector<float> bound(spans);
  std::vector<size_t> order(spans);
  for (size_t j = 0; j < spans; ++j) {
    unsigned char high[3];
    pixels->channelBounds(j * SPAN, std::min(width, (j + 1) * SPAN), y, high);
    bound[j] = laserBrightness(high[0], high[1], high[2]);
    order[j] = j;
  }
  // Highest bound first; among equal bounds the leftmost first.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return bound[a] > bound[b] || (bound[a] == bound[b] && a < b);
  });
  float best = 0;
  long bestColumn = -1;
  for (size_t j : order) {
    // A span can still hold the maximum if its bound exceeds the best so
    // far, or equals it left of the best (the leftmost pixel wins a tie).
    if (bound[j] < best) break;
    if (bound[j] == best && (bestColumn < 0 || static_cast<long>(j * SPAN) > bestColumn)) break;
    for (size_t x = j * SPAN; x < std::min(width, (j + 1) * SPAN); ++x) {
      unsigned char rgb[3];
      pixels->pixel(x, y, rgb);
      const float brightness = laserBrightness(rgb[0], rgb[1], rgb[2]);
      if (brightness > best ||
          (brightness == best && bestColumn >= 0 && static_cast<long>(x) < bestColumn)) {
        best = brightness;
        bestColumn = static_cast<long>(x);
      }
    }
  }
  return static_cast<int>(bestColumn);
}
