#include "profile/laser_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "image/jpeg.h"
#include "profile/laser_column.h"
#include "profile/triangle.h"
#include "tests/test_support.h"

namespace {

const ScanSettings kDefaults = defaultScanSettings();

ScanSettings withPointSkip(int pointSkip) {
  return makeScanSettings(50, 0.3f, 45, 2, 2, 1, pointSkip, false);
}

// The profile of a frame whose pictures are in memory: laser image "l" and
// color image "c" (none if color is null), through the same row-by-row path
// as frame files.
FrameProfile profileOf(const Image& laser, const Image* color, int frameIndex, int frameCount,
                       const ScanSettings& settings = kDefaults) {
  std::vector<std::pair<std::string, const Image*>> images = {{"l", &laser}};
  if (color != nullptr) images.push_back({"c", color});
  return processRawFrame("l", "c", frameIndex, frameCount, settings, memoryPictures(images));
}

// The profile of a frame from files.
FrameProfile profileOf(const std::string& laserName, const std::string& colorName,
                       const ScanSettings& settings = kDefaults) {
  return processRawFrame(laserName.c_str(), colorName.c_str(), 0, 1, settings);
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

TEST(LaserProfile, TakesLeftmostStrictMaximum) {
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
    const FrameProfile frame = profileOf(laser, &color, 0, 1);
    ASSERT_EQ(frame.points.size(), 1u);
    EXPECT_EQ(frame.points[0].y, rhoOfColumn(c.column, 4)) << c.what;
    EXPECT_EQ(frame.points[0].red4, c.column < 0 ? 0 : 2) << c.what;
  }
}

TEST(LaserProfile, ReadsColourInQuarters) {
  MemoryImage laser(3, 2);
  laser.setPixel(1, 1, 255, 0, 0);
  MemoryImage color(3, 2, 1, 1, 1);
  color.setPixel(1, 1, 255, 128, 3);
  const FrameProfile frame = profileOf(laser, &color, 0, 1);
  ASSERT_EQ(frame.points.size(), 2u);
  EXPECT_EQ(frame.messages, "");
  const ProfilePoint& hit = frame.points[1];
  EXPECT_EQ(hit.y, rhoOfColumn(1, 3));
  EXPECT_EQ(hit.red4, 255.0f / 4);
  EXPECT_EQ(hit.green4, 32.0f);
  EXPECT_EQ(hit.blue4, 3.0f / 4);
  // A black row keeps colour 0.
  const ProfilePoint& black = frame.points[0];
  EXPECT_EQ(black.y, rhoOfColumn(-1, 3));
  EXPECT_EQ(black.red4 + black.green4 + black.blue4, 0.0f);
}

TEST(LaserProfile, PixelsOutsideColourRasterAreBlack) {
  MemoryImage laser(6, 3);
  laser.setPixel(1, 0, 50, 50, 50);
  laser.setPixel(4, 0, 90, 90, 90);  // new maximum beyond the colour raster's width
  laser.setPixel(1, 2, 90, 90, 90);  // a row beyond the colour raster's height
  laser.setPixel(2, 1, 90, 90, 90);  // inside it
  const MemoryImage color(3, 2, 40, 80, 120);
  const FrameProfile frame = profileOf(laser, &color, 0, 1);
  ASSERT_EQ(frame.points.size(), 3u);
  EXPECT_EQ(frame.points[0].y, rhoOfColumn(4, 6));
  EXPECT_EQ(frame.points[0].red4 + frame.points[0].green4 + frame.points[0].blue4, 0.0f);
  EXPECT_EQ(frame.points[1].red4, 10.0f);
  EXPECT_EQ(frame.points[2].y, rhoOfColumn(1, 6));
  EXPECT_EQ(frame.points[2].red4, 0.0f);
  EXPECT_EQ(frame.messages,
            "quorvellintax: color image c (3 x 2) is smaller than laser image l (6 x 3); points "
            "outside it get colour 0\n");
  // Without a color image every point has colour 0, and the column is found.
  const FrameProfile missing = profileOf(laser, nullptr, 0, 1);
  ASSERT_EQ(missing.points.size(), 3u);
  EXPECT_EQ(missing.points[0].y, rhoOfColumn(4, 6));
  EXPECT_EQ(missing.points[1].red4, 0.0f);
}

TEST(LaserProfile, PlacesPointsByColumnAngleAndRow) {
  // 640 wide, with the laser at column 0 in row 0, the centre column 320 in
  // row 1, column 639 in row 2 and nothing in row 3.
  MemoryImage laser(640, 4);
  laser.setPixel(0, 0, 255, 0, 0);
  laser.setPixel(320, 1, 255, 0, 0);
  laser.setPixel(639, 2, 255, 0, 0);
  const MemoryImage color(640, 4, 100, 150, 200);
  const FrameProfile f0 = profileOf(laser, &color, 0, 4);
  ASSERT_EQ(f0.points.size(), 4u);
  const std::vector<ProfilePoint>& frame0 = f0.points;

  // Frame 0: theta 0, so x = 0 and y = rho.
  EXPECT_EQ(frame0[0].x, 0.0f);
  EXPECT_EQ(frame0[0].y, rhoOfColumn(0, 640));
  EXPECT_NEAR(frame0[0].y, 0.3 * std::sin(25 * M_PI / 180) / std::sin(110 * M_PI / 180), 1e-4);
  // The centre column lies on the axis.
  EXPECT_EQ(frame0[1].x, 0.0f);
  EXPECT_EQ(frame0[1].y, 0.0f);
  // The last column is on the far side of the axis.
  EXPECT_NEAR(frame0[2].y, -0.37f, 0.005f);
  // A black row still yields a point, at column -1.
  EXPECT_EQ(frame0[3].y, rhoOfColumn(-1, 640));
  EXPECT_EQ(frame0[3].red4, 0.0f);

  // Heights: (t + t) * distance * r / rows, with t the arc tangent of half
  // the vertical field of view in radians; 0 at the top row.
  const double t = std::atan(static_cast<double>(40.0f * DEG_TO_RAD / 2));
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(frame0[r].z, static_cast<float>((t + t) * 0.3f * r / 4.0)) << r;
  }
  EXPECT_EQ(frame0[0].z, 0.0f);
  EXPECT_NEAR(frame0[2].z, 0.1007, 1e-4);  // atan, not tan (tan would give 0.1092)

  EXPECT_EQ(frame0[0].red4, 25.0f);
  EXPECT_EQ(frame0[0].green4, 37.5f);
  EXPECT_EQ(frame0[0].blue4, 50.0f);

  // Frame 1 of 4: theta 90, so x is about rho and y about 0.
  const std::vector<ProfilePoint> frame1 = profileOf(laser, &color, 1, 4).points;
  EXPECT_NEAR(frame1[0].x, rhoOfColumn(0, 640), 1e-6);
  EXPECT_NEAR(frame1[0].y, 0.0f, 1e-6);
  // Frame 2 of 4: theta 180, the point mirrored.
  const std::vector<ProfilePoint> frame2 = profileOf(laser, &color, 2, 4).points;
  EXPECT_NEAR(frame2[0].y, -rhoOfColumn(0, 640), 1e-6);
}

TEST(LaserProfile, ExaminesEveryPointSkipthRow) {
  MemoryImage laser(8, 481);
  for (int y = 0; y < 481; ++y) laser.setPixel(y % 8, y, 255, 255, 255);
  const MemoryImage color(8, 481, 4, 8, 12);
  const std::vector<ProfilePoint> profile = profileOf(laser, &color, 0, 1, withPointSkip(2)).points;
  ASSERT_EQ(profile.size(), 240u);
  // Row r comes from image row 2r: columns 0, 2, 4, 6, 0, ...
  for (int r : {0, 1, 2, 3, 4, 239}) {
    EXPECT_EQ(profile[r].y, rhoOfColumn((2 * r) % 8, 8)) << r;
  }
}

TEST(ProcessRawFrame, FailedLaserImageGivesNoRows) {
  TempDir dir;
  const FrameProfile frame = profileOf(dir.file("none.jpg"), dir.file("anone.jpg"));
  const std::string& said = frame.messages;
  EXPECT_TRUE(frame.points.empty());
  EXPECT_EQ(frame.fatalError, "");
  // Both loads run, the laser image's messages first.
  const size_t laser = said.find("Can't open " + dir.file("none.jpg"));
  const size_t color = said.find("Can't open " + dir.file("anone.jpg"));
  EXPECT_NE(laser, std::string::npos);
  EXPECT_NE(color, std::string::npos);
  EXPECT_LT(laser, color);
}

// A color image of another size than the laser image gets one warning; a
// smaller one gives colour 0 outside it, a larger one is read at the laser
// pixel's position.
TEST(ProcessRawFrame, WarnsAboutColourImageOfAnotherSize) {
  const struct {
    int colorWidth, colorHeight;
    const char* warning;
    float red4;
  } cases[] = {
      {4, 8, " (4 x 8) is smaller than laser image %s (8 x 8); points outside it get colour 0\n",
       0.0f},
      {16, 8,
       " (16 x 8) is larger than laser image %s (8 x 8); it is read at the laser pixel's "
       "position\n",
       32.0f},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFrame(dir.file("l.jpg"), 8, 8, stripeRaster(8, {7, 7, 7, 7, 7, 7, 7, 7}));
    writeFrame(dir.file("c.jpg"), c.colorWidth, c.colorHeight,
               solidRaster(c.colorWidth, c.colorHeight, 128, 128, 128));
    const FrameProfile frame = profileOf(dir.file("l.jpg"), dir.file("c.jpg"));
    char warning[256];
    std::snprintf(warning, sizeof warning, c.warning, dir.file("l.jpg").c_str());
    EXPECT_EQ(frame.messages, "quorvellintax: color image " + dir.file("c.jpg") + warning);
    ASSERT_EQ(frame.points.size(), 8u);
    EXPECT_EQ(frame.points[0].red4, c.red4) << c.colorWidth;
  }
}

// A fatal decoder error ends the frame: no rows, the message handed back, and
// after a fatal laser image the color image is not even opened.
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
    const FrameProfile frame = profileOf(dir.file(c.laser), dir.file(c.color));
    EXPECT_EQ(frame.fatalError, fatal) << c.laser;
    EXPECT_EQ(frame.messages, "") << c.laser;
    EXPECT_TRUE(frame.points.empty()) << c.laser;
  }
  const FrameProfile good = profileOf(dir.file("l.jpg"), dir.file("l.jpg"));
  EXPECT_EQ(good.points.size(), 4u);
  EXPECT_EQ(good.fatalError, "");
}

// Asked to skip the color image, the frame never opens it: the same points,
// colour 0, and neither a missing nor a broken color image says anything or
// ends the frame.
TEST(ProcessRawFrame, SkipsTheColourImageWhenAsked) {
  TempDir dir;
  writeFrame(dir.file("l.jpg"), 8, 4, stripeRaster(8, {1, 2, 3, 4}));
  writeFrame(dir.file("c.jpg"), 8, 4, solidRaster(8, 4, 200, 120, 40));
  writeText(dir.file("empty.jpg"), "");
  const FrameProfile read = profileOf(dir.file("l.jpg"), dir.file("c.jpg"));
  ASSERT_EQ(read.points.size(), 4u);
  ASSERT_GT(read.points[0].red4, 0.0f);
  ProfileRequest request;
  request.skipColor = true;
  for (const char* color : {"c.jpg", "missing.jpg", "empty.jpg"}) {
    SCOPED_TRACE(color);
    const FrameProfile frame = processRawFrame(dir.file("l.jpg").c_str(), dir.file(color).c_str(),
                                               0, 1, kDefaults, readFrameFile, request);
    EXPECT_EQ(frame.outcome, FrameOutcome::COMPLETE);
    EXPECT_EQ(frame.messages, "");
    EXPECT_EQ(frame.fatalError, "");
    ASSERT_EQ(frame.points.size(), read.points.size());
    for (size_t i = 0; i < frame.points.size(); ++i) {
      EXPECT_EQ(frame.points[i].x, read.points[i].x);
      EXPECT_EQ(frame.points[i].y, read.points[i].y);
      EXPECT_EQ(frame.points[i].z, read.points[i].z);
      EXPECT_EQ(frame.points[i].red4, 0.0f);
      EXPECT_EQ(frame.points[i].green4, 0.0f);
      EXPECT_EQ(frame.points[i].blue4, 0.0f);
    }
  }
}

// Reading the frame files row by row (skipping the rows that are not
// examined) gives exactly the profile of the two fully decoded images, for
// every subsampling, row step and colour image.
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
        const ScanSettings settings = withPointSkip(skip);
        JPEG laser, color;
        std::string ignored;
        laser.setLog(&ignored);
        color.setLog(&ignored);
        ASSERT_TRUE(laser.load(dir.file("l.jpg").c_str()));
        const bool colorLoaded = color.load(dir.file("c.jpg").c_str());
        const FrameProfile expected =
            profileOf(laser, colorLoaded ? &color : nullptr, 3, 10, settings);
        const FrameProfile frame =
            processRawFrame(dir.file("l.jpg").c_str(), dir.file("c.jpg").c_str(), 3, 10, settings);
        ASSERT_EQ(frame.points.size(), expected.points.size()) << what;
        EXPECT_EQ(frame.fatalError, "") << what;
        EXPECT_EQ(0, std::memcmp(frame.points.data(), expected.points.data(),
                                 frame.points.size() * sizeof(ProfilePoint)))
            << what;
      }
    }
  }
}

// The laser image is read in whole rows, for its column search; of the
// colour image only the pixel at each examined row's laser column is asked
// for, so that the reader can compute just those from the coefficients.
TEST(ProcessRawFrame, AsksForOnePixelPerRowOfTheColourImage) {
  TempDir dir;
  const int width = 40, height = 12;
  std::vector<int> columns;
  for (int y = 0; y < height; ++y) columns.push_back(y < 8 ? -1 : (y * 7) % width);
  // Black rows (an 8-row block of them stays black through JPEG), then a stripe.
  writeFrame(dir.file("l.jpg"), width, height, stripeRaster(width, columns));
  writeFrame(dir.file("c.jpg"), width, height, solidRaster(width, height, 200, 100, 50));
  std::vector<std::string> onePixel;
  std::vector<size_t> asked;  // the colour image's wanted column of each row
  const PictureReader read = [&](const char* name, JPEGRowSink* sink, std::string* log,
                                 std::string* fatalError) {
    onePixel.push_back(std::string(name) + (sink->onePixelPerRow() ? " one pixel" : " rows"));
    const JPEGOutcome outcome = readFrameFile(name, sink, log, fatalError);
    if (sink->onePixelPerRow()) {
      for (size_t y = 0; y < static_cast<size_t>(height); ++y) asked.push_back(sink->wantedColumn(y));
    }
    return outcome;
  };
  const FrameProfile frame = processRawFrame(dir.file("l.jpg").c_str(), dir.file("c.jpg").c_str(),
                                             0, 1, makeScanSettings(50, 0.3f, 45, 2, 2, 1, 1, false),
                                             read);
  ASSERT_EQ(frame.outcome, FrameOutcome::COMPLETE);
  EXPECT_EQ(onePixel, (std::vector<std::string>{dir.file("l.jpg") + " rows",
                                                dir.file("c.jpg") + " one pixel"}));
  ASSERT_EQ(asked.size(), static_cast<size_t>(height));
  JPEG laser;
  ASSERT_TRUE(laser.load(dir.file("l.jpg").c_str()));
  int dark = 0, lit = 0;
  for (int y = 0; y < height; ++y) {
    std::vector<unsigned char> row(static_cast<size_t>(width) * LASER_PIXEL_BYTES);
    for (int x = 0; x < width; ++x) std::memcpy(&row[x * 4], laser.getRow(y) + x * 3, 3);
    const int column = laserColumn(row.data(), width);
    ++(column < 0 ? dark : lit);
    // A row with nothing brighter than black asks for no pixel.
    if (column < 0) {
      EXPECT_GE(asked[y], static_cast<size_t>(width)) << "row " << y;
    } else {
      EXPECT_EQ(asked[y], static_cast<size_t>(column)) << "row " << y;
    }
  }
  EXPECT_GT(dark, 0);
  EXPECT_GT(lit, 0);
}
