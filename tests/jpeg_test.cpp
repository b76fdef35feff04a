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
  EXPECT_EQ(GetCapturedStderr(), "Premature end of JPEG file\n");
  EXPECT_EQ(image.getHeight(), 64);
}

TEST(JPEGDeathTest, FatalDecoderErrorNamesFileAndFails) {
  TempDir dir;
  const std::string path = dir.file("text.jpg");
  writeText(path, "this is not a picture\n");
  JPEG image;
  EXPECT_EXIT(image.load(path.c_str()), testing::ExitedWithCode(EXIT_FAILURE),
              "^readJPEG: " + path + ": Not a JPEG file: starts with 0x74 0x68\n$");
}

#if !defined(__SANITIZE_ADDRESS__)
#include <sys/resource.h>

namespace {

// Loads `path` with the address space limited to 512 MB and ends the process:
// status 0 when the load failed and left the image empty.
void loadWithLittleMemory(const std::string& path) {
  const rlimit limit = {512u << 20, 512u << 20};
  setrlimit(RLIMIT_AS, &limit);
  JPEG image;
  const bool loaded = image.load(path.c_str());
  std::exit(!loaded && image.getWidth() == 0 ? 0 : 1);
}

// A 16 x 16 frame whose header (SOF0: FF C0, length, precision, height,
// width) is patched to claim `side` x `side` pixels.
void writeFrameClaiming(const std::string& path, int side) {
  writeFrame(path, 16, 16, solidRaster(16, 16, 50, 60, 70));
  std::string bytes = readText(path);
  const size_t sof = bytes.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  bytes[sof + 5] = bytes[sof + 7] = static_cast<char>(side >> 8);
  bytes[sof + 6] = bytes[sof + 8] = static_cast<char>(side & 0xff);
  writeText(path, bytes);
}

}  // namespace

// A header that claims more pixels than the process may allocate: the loader
// reports it, naming the file, and the load fails. (Not under
// AddressSanitizer, whose shadow memory does not fit an address-space limit.)
TEST(JPEGDeathTest, RasterTooLargeForMemoryIsRefused) {
  if (runsUnderEmulator()) GTEST_SKIP() << "qemu-user does not apply RLIMIT_AS to the program";
  TempDir dir;
  const std::string path = dir.file("huge.jpg");
  writeFrameClaiming(path, 20000);  // a raster of 1.2 GB
  EXPECT_EXIT(loadWithLittleMemory(path), testing::ExitedWithCode(0),
              "^readJPEG: " + path + ": can't allocate a raster of 20000 x 20000 pixels\n$");
}

// 65500 x 65500 pixels, the largest JPEG, are 12.9 GB: more than a 32-bit
// size_t counts, so a 32-bit target refuses the raster before allocating (an
// unchecked product would wrap round to a small buffer), and a 64-bit one
// meets the limit.
TEST(JPEGDeathTest, RasterBeyondTheAddressSpaceIsRefused) {
  TempDir dir;
  const std::string path = dir.file("huge.jpg");
  writeFrameClaiming(path, 65500);
  EXPECT_EXIT(loadWithLittleMemory(path), testing::ExitedWithCode(0),
              "^readJPEG: " + path + ": can't allocate a raster of 65500 x 65500 pixels\n$");
}
#endif
