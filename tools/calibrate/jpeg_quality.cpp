#include "tools/calibrate/jpeg_quality.h"

#include <fstream>
#include <iterator>

namespace {

// The IJG's luminance table at quality 50 (the JPEG standard's Annex K).
constexpr int kStandardLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

double qualityOfSum(double sum) {
  double standard = 0;
  for (const int q : kStandardLuminance) standard += q;
  // libjpeg scales the table by 5000 / quality percent below quality 50 and
  // by 200 - 2 quality above.
  const double scale = 100 * sum / standard;
  if (!(scale > 0)) return 100;
  return scale <= 100 ? (200 - scale) / 2 : 5000 / scale;
}

}  // namespace

double jpegQuality(const std::vector<unsigned char>& bytes) {
  const size_t size = bytes.size();
  if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return -1;
  size_t at = 2;
  while (at + 4 <= size) {
    if (bytes[at] != 0xFF) return -1;
    const unsigned char marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return -1;  // the scan, or the end, before a table
    const size_t length = static_cast<size_t>(bytes[at + 2]) << 8 | bytes[at + 3];
    if (length < 2 || at + 2 + length > size) return -1;
    if (marker == 0xDB) {
      // A table: its precision (8 or 16 bits) and number, then 64 entries.
      const size_t start = at + 4, end = at + 2 + length;
      if (start < end) {
        const bool wide = (bytes[start] >> 4) != 0;
        const size_t entries = start + 1 + 64 * (wide ? 2 : 1);
        if (entries > end) return -1;
        double sum = 0;
        for (size_t k = 0; k < 64; ++k) {
          const size_t e = start + 1 + k * (wide ? 2 : 1);
          sum += wide ? (bytes[e] << 8 | bytes[e + 1]) : bytes[e];
        }
        return qualityOfSum(sum);
      }
    }
    at += 2 + length;
  }
  return -1;
}

double jpegFileQuality(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  // The tables come before the scan, within the file's first few kilobytes.
  std::vector<unsigned char> bytes(65536);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return jpegQuality(bytes);
}
