// Area-weighted sampling of an Image. All arithmetic is in single precision
// except floor and ceil of the corners.
#include <cmath>

#include "image/image.h"

uint32_t Image::getPixelArea(float x0, float y0, float x1, float y1, uint32_t key) const {
  // The negated test also refuses a corner that is not a number.
  if (!(x1 - x0 > 0) || !(y1 - y0 > 0)) return 0;
  const float area = (x1 - x0) * (y1 - y0);
  float covered = 0, sumRed = 0, sumGreen = 0, sumBlue = 0;

  // The rectangle touches the pixels floor(x0) .. ceil(x1) by floor(y0) ..
  // ceil(y1). Pixels outside the raster contribute nothing, so the loops are
  // clipped to it first; in double, so that a corner far outside the int range
  // (or infinite) cannot overflow the conversion.
  const double firstX = std::fmax(std::floor(static_cast<double>(x0)), 0.0);
  const double lastX = std::fmin(std::ceil(static_cast<double>(x1)), width - 1.0);
  const double firstY = std::fmax(std::floor(static_cast<double>(y0)), 0.0);
  const double lastY = std::fmin(std::ceil(static_cast<double>(y1)), height - 1.0);
  if (firstX > lastX || firstY > lastY) return 0;

  for (int px = static_cast<int>(firstX); px <= static_cast<int>(lastX); ++px) {
    for (int py = static_cast<int>(firstY); py <= static_cast<int>(lastY); ++py) {
      if (getPixel(px, py) == key) continue;
      const float left = px < x0 ? x0 : px;
      const float right = px + 1 > x1 ? x1 : px + 1;
      const float top = py < y0 ? y0 : py;
      const float bottom = py + 1 > y1 ? y1 : py + 1;
      if (right - left <= 0 || bottom - top <= 0) continue;
      const float w = (right - left) * (bottom - top);
      covered += w;
      sumRed += getPixelRed(px, py) * w;
      sumGreen += getPixelGreen(px, py) * w;
      sumBlue += getPixelBlue(px, py) * w;
    }
  }
  if (covered <= 0) return 0;

  float channel[4] = {sumRed / covered, sumGreen / covered, sumBlue / covered,
                      covered * 255 / area};
  uint32_t byte[4];
  for (int i = 0; i < 4; ++i) {
    if (channel[i] > 255) channel[i] = 255;
    if (channel[i] <= 0) channel[i] = 0;
    byte[i] = static_cast<uint32_t>(channel[i]);
  }
  return packPixel(byte[0], byte[1], byte[2], byte[3]);
}
