#include "image/jpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/test_support.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(JPEG, LoadsColourImage) {
  TempDir dir;
  const std::string path = dir.file("frame.jpg");
  writeFrame(path, 640, 480, solidRaster(640, 480, 128, 128, 128));
  JPEG image;
  CaptureStderr();
  EXPECT_TRUE(image.load(path.c_str()));
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(image.getWidth(), 640);
  EXPECT_EQ(image.getHeight(), 480);
  // A mid-grey JPEG decodes to exactly mid-grey, to the last pixel.
  EXPECT_EQ(image.getPixel(0, 0), 0x808080ffu);
  EXPECT_EQ(image.getPixel(639, 479), 0x808080ffu);
}

TEST(JPEG, DecodesEverySubsamplingToRgb) {
  TempDir dir;
  for (int subsampling : {444, 422, 420}) {
    const std::string path = dir.file("frame.jpg");
    JpegOptions options;
    options.quality = 100;
    options.subsampling = subsampling;
    writeFrame(path, 17, 9, solidRaster(17, 9, 250, 10, 10), 3, options);
    JPEG image;
    ASSERT_TRUE(image.load(path.c_str())) << subsampling;
    EXPECT_EQ(image.getWidth(), 17);
    EXPECT_EQ(image.getHeight(), 9);
    EXPECT_NEAR(image.getPixelRed(8, 4), 250, 3) << subsampling;
    EXPECT_NEAR(image.getPixelGreen(8, 4), 10, 3) << subsampling;
  }
}

TEST(JPEG, SecondLoadReplacesRaster) {
  TempDir dir;
  writeFrame(dir.file("big.jpg"), 32, 16, solidRaster(32, 16, 0, 0, 0));
  writeFrame(dir.file("small.jpg"), 8, 4, solidRaster(8, 4, 255, 255, 255));
  JPEG image;
  ASSERT_TRUE(image.load(dir.file("big.jpg").c_str()));
  ASSERT_TRUE(image.load(dir.file("small.jpg").c_str()));
  EXPECT_EQ(image.getWidth(), 8);
  EXPECT_EQ(image.getHeight(), 4);
  EXPECT_EQ(image.getPixel(7, 3), 0xffffffffu);
}

TEST(JPEG, MissingFileIsReportedAndLeavesImageUnchanged) {
  TempDir dir;
  const std::string path = dir.file("missing.jpg");
  JPEG image;
  CaptureStderr();
  EXPECT_FALSE(image.load(path.c_str()));
  EXPECT_EQ(GetCapturedStderr(),
            "readJPEG: No such file or directory\nreadJPEG: Can't open " + path + " for reading\n");
  EXPECT_EQ(image.getWidth(), 0);
  EXPECT_EQ(image.getHeight(), 0);
}

TEST(JPEG, RefusesOtherThanThreeComponents) {
  TempDir dir;
  writeFrame(dir.file("colour.jpg"), 4, 4, solidRaster(4, 4, 9, 9, 9));
  struct Case {
    const char* name;
    int components;
  } cases[] = {{"g.jpg", 1}, {"cmyk.jpg", 4}};
  for (const Case& c : cases) {
    const std::string path = dir.file(c.name);
    writeFrame(path, 6, 5, std::vector<unsigned char>(6 * 5 * c.components, 77), c.components);
    JPEG image;
    ASSERT_TRUE(image.load(dir.file("colour.jpg").c_str()));
    CaptureStderr();
    EXPECT_FALSE(image.load(path.c_str()));
    EXPECT_EQ(GetCapturedStderr(),
              "readJPEG: " + path + " has " + std::to_string(c.components) + " components?!?\n");
    // The refused load left the earlier raster in place.
    EXPECT_EQ(image.getWidth(), 4);
    EXPECT_EQ(image.getPixel(3, 3), 0x090909ffu);
  }
}

TEST(JPEG, TruncatedFileWarnsAndStillLoads) {
  TempDir dir;
  const std::string path = dir.file("cut.jpg");
  // A textured picture, so that the cut falls well inside the scan data.
  std::vector<unsigned char> samples = solidRaster(64, 64, 0, 0, 0);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<unsigned char>(i * 37 % 251);
  writeFrame(path, 64, 64, samples);
  const std::string bytes = readText(path);
  writeText(path, bytes.substr(0, bytes.size() * 3 / 4));
  JPEG image;
  CaptureStderr();
  EXPECT_TRUE(image.load(path.c_str()));
  EXPECT_EQ(GetCapturedStderr(), "readJPEG: " + path + ": Premature end of JPEG file\n");
  EXPECT_EQ(image.getHeight(), 64);
}

namespace {

// A 16 x 16 colour frame whose frame header claims width x height pixels; the
// data stays that of 16 x 16.
void claimSize(const std::string& path, int width, int height) {
  writeFrame(path, 16, 16, solidRaster(16, 16, 50, 60, 70));
  patchFrameHeader(path, -1, width, height);
}

}  // namespace

// A fatal decoder error no longer ends the process: the load fails, nothing
// is written, the image keeps its raster and the caller gets the message.
TEST(JPEG, FatalDecoderErrorNamesFileAndFails) {
  TempDir dir;
  writeFrame(dir.file("good.jpg"), 4, 2, solidRaster(4, 2, 9, 9, 9));
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"text.jpg", "this is not a picture\n", "Not a JPEG file: starts with 0x74 0x68"},
      {"empty.jpg", "", "Empty input file"},
      {"soi.jpg", "\xff\xd8", "JPEG datastream contains no image"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file(c.name);
    writeText(path, c.bytes);
    JPEG image;
    ASSERT_TRUE(image.load(dir.file("good.jpg").c_str()));
    CaptureStderr();
    EXPECT_FALSE(image.load(path.c_str())) << c.name;
    const std::string said = GetCapturedStderr();
    EXPECT_EQ(image.getFatalError(), "readJPEG: " + path + ": " + c.message);
    if (c.bytes == "\xff\xd8") {
      EXPECT_EQ(said, "readJPEG: " + path + ": Premature end of JPEG file\n");
    } else {
      EXPECT_EQ(said, "") << c.name;
    }
    EXPECT_EQ(image.getWidth(), 4);
    EXPECT_EQ(image.getPixel(3, 1), 0x090909ffu);
    // The next load starts afresh.
    ASSERT_TRUE(image.load(dir.file("good.jpg").c_str()));
    EXPECT_EQ(image.getFatalError(), "");
  }
}

// A 12-bit file: the precision byte of the frame header alone makes this
// 8-bit decoder give up.
TEST(JPEG, TwelveBitPrecisionIsFatal) {
  TempDir dir;
  const std::string path = dir.file("deep.jpg");
  writeFrame(path, 8, 8, solidRaster(8, 8, 1, 2, 3));
  patchFrameHeader(path, 12, -1, -1);
  JPEG image;
  EXPECT_FALSE(image.load(path.c_str()));
  EXPECT_EQ(image.getFatalError(), "readJPEG: " + path + ": Unsupported JPEG data precision 12");
  EXPECT_EQ(image.getWidth(), 0);
}

// A header may claim any size up to 65500 x 65500 over a few bytes of data:
// beyond the pixel limit the file is refused before anything is allocated.
TEST(JPEG, RefusesMoreThanThePixelLimit) {
  TempDir dir;
  struct Case {
    int width, height;
    bool refused;
  } cases[] = {{65500, 65500, true},
               {65500, 2, true},
               {1001, 100, true},
               {1000, 100, false},
               {1, 65500, false}};
  for (const Case& c : cases) {
    const std::string path = dir.file("claim.jpg");
    claimSize(path, c.width, c.height);
    JPEG image;
    // A lower limit keeps the accepted cases small; the refusal is the same.
    image.setMaxPixels(100000);
    CaptureStderr();
    const bool loaded = image.load(path.c_str());
    const std::string said = GetCapturedStderr();
    const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
    if (c.refused) {
      EXPECT_FALSE(loaded) << size;
      EXPECT_EQ(said, "readJPEG: " + path + ": " + size + " pixels is more than the 100000 a " +
                          "frame may have\n");
      EXPECT_EQ(image.getFatalError(), "");
      EXPECT_EQ(image.getWidth(), 0);
    } else {
      // Within the limit: decoded, the missing data filled in with a warning.
      EXPECT_TRUE(loaded) << size;
      EXPECT_EQ(image.getWidth(), c.width);
      EXPECT_EQ(image.getHeight(), c.height);
    }
  }
  EXPECT_EQ(JPEG::MAX_PIXELS, 100000000u);
}

TEST(JPEG, DecodesEveryCoding) {
  TempDir dir;
  struct Case {
    const char* name;
    JpegOptions options;
  } cases[] = {
      {"progressive", {95, 420, true, false, 0}},
      {"arithmetic", {95, 444, false, true, 0}},
      {"progressive arithmetic", {95, 422, true, true, 0}},
      {"restart markers", {95, 420, false, false, 1}},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file("frame.jpg");
    writeFrame(path, 33, 17, solidRaster(33, 17, 200, 100, 50), 3, c.options);
    JPEG image;
    CaptureStderr();
    ASSERT_TRUE(image.load(path.c_str())) << c.name;
    EXPECT_EQ(GetCapturedStderr(), "") << c.name;
    EXPECT_EQ(image.getWidth(), 33);
    EXPECT_EQ(image.getHeight(), 17);
    EXPECT_NEAR(image.getPixelRed(32, 16), 200, 3) << c.name;
  }
}

// The same scan over and over: each repetition is decoded again, so a short
// file could keep the decoder busy for hours. More than 1000 scans is refused.
TEST(JPEG, RefusesEndlessScans) {
  TempDir dir;
  const std::string path = dir.file("scans.jpg");
  JpegOptions options;
  options.progressive = true;
  writeFrame(path, 8, 8, solidRaster(8, 8, 10, 20, 30), 3, options);
  const std::string bytes = readText(path);
  // The last scan: from the last SOS marker to the EOI marker.
  const size_t sos = bytes.rfind("\xff\xda");
  const size_t eoi = bytes.rfind("\xff\xd9");
  ASSERT_NE(sos, std::string::npos);
  ASSERT_LT(sos, eoi);
  std::string repeated = bytes.substr(0, eoi);
  for (int i = 0; i < 1000; ++i) repeated += bytes.substr(sos, eoi - sos);
  writeText(path, repeated + "\xff\xd9");
  JPEG image;
  CaptureStderr();
  EXPECT_FALSE(image.load(path.c_str()));
  const std::string said = GetCapturedStderr();
  const std::string refusal = "readJPEG: " + path + " has more than 1000 scans\n";
  ASSERT_GE(said.size(), refusal.size());
  EXPECT_EQ(said.substr(said.size() - refusal.size()), refusal);
  EXPECT_EQ(image.getFatalError(), "");
  EXPECT_EQ(image.getWidth(), 0);
}

TEST(JPEG, DirectoryIsRefusedLikeAMissingFile) {
  TempDir dir;
  JPEG image;
  CaptureStderr();
  EXPECT_FALSE(image.load(dir.path().c_str()));
  EXPECT_EQ(GetCapturedStderr(),
            "readJPEG: Is a directory\nreadJPEG: Can't open " + dir.path() + " for reading\n");
  EXPECT_EQ(image.getFatalError(), "");
}

#if !defined(__SANITIZE_ADDRESS__)
#include <sys/resource.h>

namespace {

// Loads `path` with the address space limited to 256 MB and ends the process:
// status 0 when the load failed and left the image empty.
void loadWithLittleMemory(const std::string& path) {
  const rlimit limit = {256u << 20, 256u << 20};
  setrlimit(RLIMIT_AS, &limit);
  JPEG image;
  const bool loaded = image.load(path.c_str());
  std::exit(!loaded && image.getWidth() == 0 ? 0 : 1);
}

}  // namespace

// A header within the pixel limit that claims more pixels than the process
// may allocate: the loader reports it, naming the file, and the load fails.
// (Not under AddressSanitizer, whose shadow memory does not fit an
// address-space limit.)
TEST(JPEGDeathTest, RasterTooLargeForMemoryIsRefused) {
  if (runsUnderEmulator()) GTEST_SKIP() << "qemu-user does not apply RLIMIT_AS to the program";
  TempDir dir;
  const std::string path = dir.file("huge.jpg");
  // 10000 x 10000 pixels, a raster of 300 MB, beyond the 256 MB allowed.
  claimSize(path, 10000, 10000);
  EXPECT_EXIT(loadWithLittleMemory(path), testing::ExitedWithCode(0),
              "^readJPEG: " + path + ": can't allocate a raster of 10000 x 10000 pixels\n$");
}
#endif
