#include "profile/laser_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/settings.h"
#include "image/jpeg.h"
#include "profile/triangle.h"
#include "tests/test_support.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Row r of a profile.
const float* point(const std::unique_ptr<float[]>& profile, int r) {
  return profile.get() + static_cast<size_t>(r) * PROFILE_FIELDS;
}

// The signed distance from the axis of a lit column, with default settings.
float rhoOfColumn(int column, int width) {
  const float alpha = (0.5f - static_cast<float>(column) / static_cast<float>(width)) * 50.0f;
  float rho = 0;
  ASAtoSAS(alpha, 0.3f, 45, &rho, nullptr, nullptr);
  return rho;
}

}  // namespace

TEST(LaserBrightness, SumsThirdsInFloatLeftToRight) {
  EXPECT_EQ(laserBrightness(255, 0, 0), 1.0f);
  EXPECT_EQ(laserBrightness(0, 255, 0), 1.0f);
  EXPECT_EQ(laserBrightness(0, 0, 255), 1.0f);
  EXPECT_EQ(laserBrightness(0, 0, 0), 0.0f);
  // 1/255 + 2/255 rounds one unit in the last place above 3/255.
  EXPECT_GT(laserBrightness(1, 2, 0), laserBrightness(3, 0, 0));
  EXPECT_EQ(laserBrightness(3, 0, 0), 3.0f / 255);
}

TEST(FindLaserColumn, TakesLeftmostStrictMaximum) {
  struct Case {
    const char* what;
    std::vector<std::vector<unsigned char>> pixels;  // one row, left to right
    int column;
  } cases[] = {
      {"single bright pixel", {{0, 0, 0}, {10, 10, 10}, {200, 0, 0}, {5, 5, 5}}, 2},
      {"equal maxima: leftmost", {{0, 0, 0}, {0, 255, 0}, {255, 0, 0}, {0, 0, 255}}, 1},
      {"(1, 2, 0) beats (3, 0, 0) on its right", {{3, 0, 0}, {0, 0, 0}, {1, 2, 0}, {0, 0, 0}}, 2},
      {"all black: no column", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, -1},
      {"first pixel", {{9, 9, 9}, {1, 1, 1}, {0, 0, 0}, {9, 9, 8}}, 0},
  };
  for (const Case& c : cases) {
    MemoryImage laser(4, 1);
    for (int x = 0; x < 4; ++x)
      laser.setPixel(x, 0, c.pixels[x][0], c.pixels[x][1], c.pixels[x][2]);
    const MemoryImage color(4, 1, 8, 8, 8);
    EXPECT_EQ(findLaserColumn(laser, color, 0).column, c.column) << c.what;
  }
}

TEST(FindLaserColumn, ReadsColourInQuarters) {
  MemoryImage laser(3, 2);
  laser.setPixel(1, 1, 255, 0, 0);
  MemoryImage color(3, 2, 1, 1, 1);
  color.setPixel(1, 1, 255, 128, 3);
  const LaserHit hit = findLaserColumn(laser, color, 1);
  EXPECT_EQ(hit.column, 1);
  EXPECT_EQ(hit.red4, 255.0f / 4);
  EXPECT_EQ(hit.green4, 32.0f);
  EXPECT_EQ(hit.blue4, 3.0f / 4);
  // A black row keeps colour 0.
  const LaserHit black = findLaserColumn(laser, color, 0);
  EXPECT_EQ(black.column, -1);
  EXPECT_EQ(black.red4 + black.green4 + black.blue4, 0.0f);
}

TEST(FindLaserColumn, PixelsOutsideColourRasterAreBlack) {
  MemoryImage laser(6, 3);
  laser.setPixel(1, 0, 50, 50, 50);
  laser.setPixel(4, 0, 90, 90, 90);  // new maximum beyond the colour raster's width
  laser.setPixel(1, 2, 90, 90, 90);  // a row beyond the colour raster's height
  const MemoryImage color(3, 2, 40, 80, 120);
  const LaserHit wide = findLaserColumn(laser, color, 0);
  EXPECT_EQ(wide.column, 4);
  EXPECT_EQ(wide.red4, 0);
  EXPECT_EQ(wide.green4, 0);
  EXPECT_EQ(wide.blue4, 0);
  const LaserHit low = findLaserColumn(laser, color, 2);
  EXPECT_EQ(low.column, 1);
  EXPECT_EQ(low.red4, 0);
  const JPEG missing;
  EXPECT_EQ(findLaserColumn(laser, missing, 0).column, 4);
}

TEST(ExtractProfile, PlacesPointsByColumnAngleAndRow) {
  // 640 wide, with the laser at column 0 in row 0, the centre column 320 in
  // row 1, column 639 in row 2 and nothing in row 3.
  MemoryImage laser(640, 4);
  laser.setPixel(0, 0, 255, 0, 0);
  laser.setPixel(320, 1, 255, 0, 0);
  laser.setPixel(639, 2, 255, 0, 0);
  const MemoryImage color(640, 4, 100, 150, 200);
  int rows = 0;
  const auto frame0 = extractProfile(laser, color, 0, 4, &rows);
  ASSERT_EQ(rows, 4);

  // Frame 0: theta 0, so x = 0 and y = rho.
  EXPECT_EQ(point(frame0, 0)[0], 0.0f);
  EXPECT_EQ(point(frame0, 0)[1], rhoOfColumn(0, 640));
  EXPECT_NEAR(point(frame0, 0)[1], 0.3 * std::sin(25 * M_PI / 180) / std::sin(110 * M_PI / 180),
              1e-4);
  // The centre column lies on the axis.
  EXPECT_EQ(point(frame0, 1)[0], 0.0f);
  EXPECT_EQ(point(frame0, 1)[1], 0.0f);
  // The last column is on the far side of the axis.
  EXPECT_NEAR(point(frame0, 2)[1], -0.37f, 0.005f);
  // A black row still yields a point, at column -1.
  EXPECT_EQ(point(frame0, 3)[1], rhoOfColumn(-1, 640));
  EXPECT_EQ(point(frame0, 3)[3], 0.0f);

  // Heights: (t + t) * distance * r / rows, with t the arc tangent of half
  // the vertical field of view in radians; 0 at the top row.
  const double t = std::atan(static_cast<double>(40.0f * DEG_TO_RAD / 2));
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(point(frame0, r)[2], static_cast<float>((t + t) * 0.3f * r / 4.0)) << r;
  }
  EXPECT_EQ(point(frame0, 0)[2], 0.0f);
  EXPECT_NEAR(point(frame0, 2)[2], 0.1007, 1e-4);  // atan, not tan (tan would give 0.1092)

  EXPECT_EQ(point(frame0, 0)[3], 25.0f);
  EXPECT_EQ(point(frame0, 0)[4], 37.5f);
  EXPECT_EQ(point(frame0, 0)[5], 50.0f);

  // Frame 1 of 4: theta 90, so x is about rho and y about 0.
  const auto frame1 = extractProfile(laser, color, 1, 4, &rows);
  EXPECT_NEAR(point(frame1, 0)[0], rhoOfColumn(0, 640), 1e-6);
  EXPECT_NEAR(point(frame1, 0)[1], 0.0f, 1e-6);
  // Frame 2 of 4: theta 180, the point mirrored.
  const auto frame2 = extractProfile(laser, color, 2, 4, &rows);
  EXPECT_NEAR(point(frame2, 0)[1], -rhoOfColumn(0, 640), 1e-6);
}

TEST(ExtractProfile, ExaminesEveryPointSkipthRow) {
  MemoryImage laser(8, 481);
  for (int y = 0; y < 481; ++y) laser.setPixel(y % 8, y, 255, 255, 255);
  const MemoryImage color(8, 481, 4, 8, 12);
  POINT_SKIP = 2;
  int rows = 0;
  const auto profile = extractProfile(laser, color, 0, 1, &rows);
  POINT_SKIP = 1;
  ASSERT_EQ(rows, 240);
  // Row r comes from image row 2r: columns 0, 2, 4, 6, 0, ...
  for (int r : {0, 1, 2, 3, 4, 239}) {
    EXPECT_EQ(point(profile, r)[1], rhoOfColumn((2 * r) % 8, 8)) << r;
  }
}

TEST(ProcessRawFrame, FailedLaserImageGivesNoRows) {
  TempDir dir;
  CaptureStderr();
  int rows = -1;
  const auto profile =
      processRawFrame(dir.file("none.jpg").c_str(), dir.file("anone.jpg").c_str(), 0, 1, &rows);
  const std::string said = GetCapturedStderr();
  EXPECT_EQ(rows, 0);
  EXPECT_NE(profile, nullptr);
  // Both loads run, the laser image's messages first.
  const size_t laser = said.find("Can't open " + dir.file("none.jpg"));
  const size_t color = said.find("Can't open " + dir.file("anone.jpg"));
  EXPECT_NE(laser, std::string::npos);
  EXPECT_NE(color, std::string::npos);
  EXPECT_LT(laser, color);
}

TEST(ProcessRawFrame, WarnsAboutSmallerColourImage) {
  TempDir dir;
  writeFrame(dir.file("l.jpg"), 16, 8, stripeRaster(16, {15, 15, 15, 15, 15, 15, 15, 15}));
  writeFrame(dir.file("c.jpg"), 8, 8, solidRaster(8, 8, 128, 128, 128));
  CaptureStderr();
  int rows = 0;
  const auto profile =
      processRawFrame(dir.file("l.jpg").c_str(), dir.file("c.jpg").c_str(), 0, 1, &rows);
  EXPECT_EQ(GetCapturedStderr(), "quorvellintax: color image " + dir.file("c.jpg") +
                                     " (8 x 8) is smaller than laser image " + dir.file("l.jpg") +
                                     " (16 x 8); points outside it get colour 0\n");
  ASSERT_EQ(rows, 8);
  EXPECT_EQ(point(profile, 0)[3], 0.0f);
}

// A fatal decoder error ends the frame: no rows, the message handed back (or
// written when the caller does not take it), and after a fatal laser image
// the color image is not even opened.
TEST(ProcessRawFrame, FatalDecoderErrorEndsTheFrame) {
  TempDir dir;
  writeFrame(dir.file("l.jpg"), 8, 4, stripeRaster(8, {1, 2, 3, 4}));
  writeText(dir.file("empty.jpg"), "");
  struct Case {
    const char* laser;
    const char* color;
    const char* fatalFile;
  } cases[] = {{"empty.jpg", "missing.jpg", "empty.jpg"}, {"l.jpg", "empty.jpg", "empty.jpg"}};
  for (const Case& c : cases) {
    const std::string fatal = "readJPEG: " + dir.file(c.fatalFile) + ": Empty input file";
    for (const bool taken : {true, false}) {
      std::string fatalError = "left over";
      int rows = -1;
      CaptureStderr();
      const auto profile = processRawFrame(dir.file(c.laser).c_str(), dir.file(c.color).c_str(), 0,
                                           1, &rows, taken ? &fatalError : nullptr);
      EXPECT_EQ(GetCapturedStderr(), taken ? "" : fatal + "\n") << c.laser;
      EXPECT_EQ(rows, 0);
      EXPECT_NE(profile, nullptr);
      if (taken) {
        EXPECT_EQ(fatalError, fatal);
      }
    }
  }
  // A frame without one clears the message.
  std::string fatalError = "left over";
  int rows = -1;
  processRawFrame(dir.file("l.jpg").c_str(), dir.file("l.jpg").c_str(), 0, 1, &rows, &fatalError);
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(fatalError, "");
}

TEST(ProcessRawFrame, WarnsAboutLargerColourImage) {
  TempDir dir;
  writeFrame(dir.file("l.jpg"), 8, 4, stripeRaster(8, {1, 2, 3, 4}));
  writeFrame(dir.file("c.jpg"), 16, 4, solidRaster(16, 4, 128, 128, 128));
  CaptureStderr();
  int rows = 0;
  const auto profile =
      processRawFrame(dir.file("l.jpg").c_str(), dir.file("c.jpg").c_str(), 0, 1, &rows);
  EXPECT_EQ(GetCapturedStderr(), "quorvellintax: color image " + dir.file("c.jpg") +
                                     " (16 x 4) is larger than laser image " + dir.file("l.jpg") +
                                     " (8 x 4); it is read at the laser pixel's position\n");
  ASSERT_EQ(rows, 4);
  EXPECT_EQ(point(profile, 0)[3], 32.0f);
}

// Reading the frame row by row gives exactly the profile of the two loaded
// images, for every subsampling, row step and colour image.
TEST(ProcessRawFrame, EqualsTheProfileOfTheLoadedImages) {
  TempDir dir;
  const int width = 61, height = 47;
  std::vector<unsigned char> laserPixels(static_cast<size_t>(width) * height * 3);
  unsigned state = 99;
  for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
    for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
      state = state * 1103515245u + 12345u;
      unsigned char* p = &laserPixels[(y * width + x) * 3];
      const bool stripe = x == (y * 5) % width;
      p[0] = static_cast<unsigned char>(stripe ? 250 : (state >> 27));
      p[1] = p[2] = static_cast<unsigned char>(stripe ? 40 : (state >> 28));
    }
  }
  struct Colour {
    const char* name;
    int width, height;  // 0: no colour file
  } colours[] = {
      {"same size", width, height}, {"smaller", 30, 20}, {"larger", 80, 60}, {"missing", 0, 0}};
  for (int subsampling : {420, 422, 444}) {
    JpegOptions options;
    options.quality = 85;
    options.subsampling = subsampling;
    writeFrame(dir.file("l.jpg"), width, height, laserPixels, 3, options);
    for (const Colour& colour : colours) {
      std::remove(dir.file("c.jpg").c_str());
      if (colour.width > 0) {
        std::vector<unsigned char> colourPixels(static_cast<size_t>(colour.width) * colour.height *
                                                3);
        for (size_t i = 0; i < colourPixels.size(); ++i)
          colourPixels[i] = static_cast<unsigned char>(i * 13 % 251);
        writeFrame(dir.file("c.jpg"), colour.width, colour.height, colourPixels, 3, options);
      }
      for (int skip : {1, 2, 3, 7}) {
        const std::string what = std::to_string(subsampling) + ", colour " + colour.name +
                                 ", POINT_SKIP " + std::to_string(skip);
        POINT_SKIP = skip;
        JPEG laser, color;
        std::string ignored;
        laser.setLog(&ignored);
        color.setLog(&ignored);
        ASSERT_TRUE(laser.load(dir.file("l.jpg").c_str()));
        color.load(dir.file("c.jpg").c_str());
        int expectedRows = -1, rows = -1;
        const auto expected = extractProfile(laser, color, 3, 10, &expectedRows);
        std::string messages, fatalError;
        const auto profile = processRawFrame(dir.file("l.jpg").c_str(), dir.file("c.jpg").c_str(),
                                             3, 10, &rows, &fatalError, &messages);
        POINT_SKIP = 1;
        ASSERT_EQ(rows, expectedRows) << what;
        EXPECT_EQ(fatalError, "") << what;
        EXPECT_EQ(0, std::memcmp(profile.get(), expected.get(),
                                 static_cast<size_t>(rows) * PROFILE_FIELDS * sizeof(float)))
            << what;
      }
    }
  }
}
