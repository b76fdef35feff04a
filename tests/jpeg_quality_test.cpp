// The JPEG quantisation's quality, read from a file's header: files written
// by the project's encoder at known qualities and samplings, and files that
// are not JPEG ones or end before their tables.
#include "calibrate/jpeg_quality.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_support.h"

TEST(CalibrateJpegQuality, FromTheHeadersTables) {
  TempDir dir;
  const std::string path = dir.file("frame.jpg");
  // From quality 30 up no entry reaches the baseline limit of 255, which
  // would cut the sum.
  for (const int quality : {30, 50, 75, 88, 90, 95}) {
    for (const int subsampling : {420, 444}) {
      JpegOptions options;
      options.quality = quality;
      options.subsampling = subsampling;
      writeFrame(path, 32, 16, solidRaster(32, 16, 90, 40, 200), 3, options);
      EXPECT_NEAR(jpegFileQuality(path), quality, 1.0) << quality << ", " << subsampling;
    }
  }
  JpegOptions finest;
  finest.quality = 100;
  writeFrame(path, 32, 16, solidRaster(32, 16, 90, 40, 200), 3, finest);
  EXPECT_GT(jpegFileQuality(path), 98.0);
}

TEST(CalibrateJpegQuality, NoQualityWithoutAHeader) {
  TempDir dir;
  JpegOptions options;
  options.quality = 90;
  const std::string good = dir.file("good.jpg");
  writeFrame(good, 32, 16, solidRaster(32, 16, 90, 40, 200), 3, options);
  const std::string whole = readText(good);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a JPEG file", "P6\n32 16\n255\n"},
      {"cut after the start of image", whole.substr(0, 2)},
      {"cut in the tables", whole.substr(0, 40)},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file("bad.jpg");
    writeText(path, c.bytes);
    EXPECT_EQ(jpegFileQuality(path), -1) << c.what;
  }
  EXPECT_EQ(jpegFileQuality(dir.file("missing.jpg")), -1);
}
