#include "aids/synth/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "aids/synth/accuracy.h"
#include "image/jpeg.h"
#include "profile/laser_column.h"
#include "scan/frame_names.h"
#include "tests/test_support.h"

namespace {

// The program's laser column in row y of a decoded laser image.
int detectedColumn(const Image& laser, int y) {
  const size_t width = static_cast<size_t>(laser.getWidth());
  std::vector<unsigned char> row(width * LASER_PIXEL_BYTES);
  for (size_t x = 0; x < width; ++x) {
    std::memcpy(&row[x * LASER_PIXEL_BYTES], laser.getRow(y) + x * 3, 3);
  }
  return laserColumn(row.data(), width);
}

}  // namespace

// The accuracy bound rests on the detector finding the stripe within
// COLUMN_ERROR of its centre in the JPEG pictures, noise, ambient light and
// 4:2:0 chroma included. Measured here on the frames as written.
TEST(Render, DetectorFindsStripeWithinColumnErrorInJpegFrames) {
  const ScanGeometry g = scanGeometry(defaultScanSettings(), 320, 240, 12);
  const ShapeKind kinds[] = {ShapeKind::kCylinder, ShapeKind::kVase, ShapeKind::kSphere,
                             ShapeKind::kBox};
  for (const ShapeKind kind : kinds) {
    const Shape shape = makeShape(kind, rowHeight(g, g.height / 2.0));
    TempDir dir;
    const PictureOptions options;  // quality 90, 4:2:0
    ASSERT_TRUE(writeScan(dir.path(), shape, g, options, 1));
    int seen = 0;
    double worst = 0;
    for (int frame = 0; frame < g.frames; ++frame) {
      JPEG laser;
      ASSERT_TRUE(laser.load(dir.file(laserImageName(frame)).c_str()));
      for (int y = 0; y < g.height; ++y) {
        const StripeSample s = stripeSample(shape, g, 0, frame, y);
        if (!s.seen) continue;
        ++seen;
        const double error = std::fabs(detectedColumn(laser, y) - s.column);
        worst = std::fmax(worst, error);
        EXPECT_LE(error, COLUMN_ERROR) << shapeName(kind) << " frame " << frame << " row " << y;
      }
    }
    EXPECT_GT(seen, g.frames * g.height / 2) << shapeName(kind);
    std::printf("%s: stripe found within %.3f px of its centre in %d rows\n", shapeName(kind),
                worst, seen);
  }
}

TEST(Render, SameSeedSameBytesOtherSeedOtherNoise) {
  const ScanGeometry g = scanGeometry(defaultScanSettings(), 48, 32, 2);
  const Shape shape = makeShape(ShapeKind::kBox, rowHeight(g, g.height / 2.0));
  PictureOptions options;
  options.seed = 7;
  TempDir first, second, other;
  ASSERT_TRUE(writeScan(first.path(), shape, g, options, 3));
  ASSERT_TRUE(writeScan(second.path(), shape, g, options, 3));
  options.seed = 8;
  ASSERT_TRUE(writeScan(other.path(), shape, g, options, 3));
  // FRAME_SKIP 3: frames 0 and 1 are files 0 and 3.
  for (const std::string name :
       {"00000000.jpg", "a00000000.jpg", "00000003.jpg", "a00000003.jpg"}) {
    const std::string bytes = readText(first.file(name));
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_EQ(bytes, readText(second.file(name))) << name;
    EXPECT_NE(bytes, readText(other.file(name))) << name;
  }
  EXPECT_TRUE(readText(first.file("00000001.jpg")).empty());
}

// The color image shows the object's checker where the laser lights it: a
// point in the middle of a cell has that cell's colour, not its neighbour's.
TEST(Render, ColorImageShowsTheObjectsCheckerAtTheStripe) {
  // 16 frames: frames 1 and 9 light the middles of opposite checker cells.
  const ScanGeometry g = scanGeometry(defaultScanSettings(), 160, 120, 16);
  const Shape shape = makeShape(ShapeKind::kCylinder, rowHeight(g, g.height / 2.0));
  std::vector<unsigned char> laser, color;
  renderFrame(shape, g, PictureOptions(), 1, &laser, &color);
  std::vector<unsigned char> otherColor;
  renderFrame(shape, g, PictureOptions(), 9, &laser, &otherColor);
  // Half a turn later the laser lights the opposite side of the object: its
  // other colours.
  const int y = g.height / 2;
  const StripeSample s = stripeSample(shape, g, 0, 1, y);
  ASSERT_TRUE(s.seen);
  const size_t at =
      (static_cast<size_t>(y) * g.width + static_cast<size_t>(std::lround(s.column))) * 3;
  const int difference = std::abs(color[at] - otherColor[at]) +
                         std::abs(color[at + 1] - otherColor[at + 1]) +
                         std::abs(color[at + 2] - otherColor[at + 2]);
  EXPECT_GT(difference, 60);
  // Lit, not the dark background.
  EXPECT_GT(color[at] + color[at + 1] + color[at + 2], 150);
}

// Rows that gather the stripe over their whole height: the rows that the
// box's top and bottom cross get the covered share of the stripe's light,
// the rows between them all of it, and every other row none; rows taken at
// their centres are lit all or nothing. The rows between are the same
// either way.
TEST(Render, AreaRowsGiveTheEdgeRowsTheirShareOfTheStripe) {
  const ScanGeometry g = scanGeometry(defaultScanSettings(), 160, 120, 4);
  const double pitch = rowHeight(g, 1);
  struct Case {
    double topRow;  // where the box's top lies, in image rows
    bool area;
  };
  const Case cases[] = {{40.3, true}, {40.8, true}, {40.5, true}, {40.3, false}, {40.8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.topRow) + (c.area ? " area" : " centre"));
    Shape shape = makeShape(ShapeKind::kBox, 0);
    shape.height = 30 * pitch;
    shape.zCentre = (c.topRow + 15) * pitch;  // the bottom 30 rows further down
    PictureOptions options;
    options.rowArea = c.area;
    std::vector<unsigned char> laser, color, centreLaser;
    renderFrame(shape, g, options, 0, &laser, &color);
    options.rowArea = false;
    renderFrame(shape, g, options, 0, &centreLaser, &color);
    // The red above the row's own dark level at the stripe's column, over
    // the stripe's peak there.
    const auto share = [&](int y, double column) {
      const size_t x = static_cast<size_t>(std::lround(column));
      const double d = (static_cast<double>(x) - column) / STRIPE_SIGMA;
      const double peak = STRIPE_PEAK * std::exp(-d * d / 2);
      const size_t at = (static_cast<size_t>(y) * g.width + x) * 3;
      const size_t beside = (static_cast<size_t>(y) * g.width + x + 12) * 3;
      return (laser[at] - laser[beside]) / peak;
    };
    const StripeSample inside = stripeSample(shape, g, 0, 0, c.topRow + 10);
    ASSERT_TRUE(inside.seen);
    for (int y = 30; y < 80; ++y) {
      const double covered =
          std::fmax(0, std::fmin(c.topRow + 30, y + 0.5) - std::fmax(c.topRow, y - 0.5));
      const double expected = c.area ? covered : (covered >= 0.5 ? 1 : 0);
      EXPECT_NEAR(share(y, inside.column), expected, 0.06) << "row " << y;
      if (covered == 1) {
        const size_t row = static_cast<size_t>(y) * g.width * 3;
        EXPECT_TRUE(std::equal(laser.begin() + row, laser.begin() + row + g.width * 3,
                               centreLaser.begin() + row))
            << "row " << y;
      }
    }
  }
}
