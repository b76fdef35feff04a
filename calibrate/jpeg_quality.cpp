#include "calibrate/jpeg_quality.h"

#include <cstdio>

#include "calibrate/frame_header.h"

namespace {

// The IJG's luminance table at quality 50 (the JPEG standard's Annex K).
constexpr int STANDARD_LUMINANCE[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

double qualityOfSum(double sum) {
  double standard = 0;
  for (const int q : STANDARD_LUMINANCE) standard += q;
  // libjpeg scales the table by 5000 / quality percent below quality 50 and
  // by 200 - 2 quality above.
  const double scale = 100 * sum / standard;
  if (!(scale > 0)) return 100;
  return scale <= 100 ? (200 - scale) / 2 : 5000 / scale;
}

}  // namespace

double jpegFileQuality(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return -1;
  const HeaderSize header = jpegStreamHeader(file);
  const double quality =
      header.known && header.firstTableSum >= 0 ? qualityOfSum(header.firstTableSum) : -1;
  std::fclose(file);
  return quality;
}
