// The JPEG quantisation's quality, read from a file's first table: files
// written by the synthesiser's encoder at known qualities, and byte strings
// made by hand that hold no table before the scan.
#include "tools/calibrate/jpeg_quality.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A file's start: SOI, then a DQT segment of one table whose entries are all
// `entry` (16-bit entries when `wide`), then SOS.
std::vector<unsigned char> fileWithTable(int entry, bool wide) {
  std::vector<unsigned char> bytes = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x4A, 0x46};
  const int length = 2 + 1 + 64 * (wide ? 2 : 1);
  bytes.insert(bytes.end(), {0xFF, 0xDB, static_cast<unsigned char>(length >> 8),
                             static_cast<unsigned char>(length & 0xFF),
                             static_cast<unsigned char>(wide ? 0x10 : 0x00)});
  for (int k = 0; k < 64; ++k) {
    if (wide) bytes.push_back(static_cast<unsigned char>(entry >> 8));
    bytes.push_back(static_cast<unsigned char>(entry & 0xFF));
  }
  bytes.insert(bytes.end(), {0xFF, 0xDA, 0x00, 0x02});
  return bytes;
}

}  // namespace

TEST(CalibrateJpegQuality, FromTheFirstTable) {
  // The IJG table at quality 50 sums to 3688: all entries 3688 / 64 = 57.6.
  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
    double quality;
  } cases[] = {
      {"quality 50's sum", fileWithTable(58, false), 49.7},
      {"a fifth of it: quality 90", fileWithTable(12, false), 89.6},
      {"16-bit entries", fileWithTable(12, true), 89.6},
      {"all ones: the finest", fileWithTable(1, false), 99.1},
      {"coarse: quality 10, 16-bit entries", fileWithTable(288, true), 10.0},
      {"no start of image", {0x00, 0xD8, 0xFF, 0xDB}, -1},
      {"the scan before any table", {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x00, 0x00}, -1},
      {"cut short in the table",
       [] {
         std::vector<unsigned char> b = fileWithTable(12, false);
         b.resize(30);
         return b;
       }(),
       -1},
      {"empty", {}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(jpegQuality(c.bytes), c.quality, 0.1);
  }
}
