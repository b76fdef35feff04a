// The laser's own light: the ambient share found from a frame's rows away
// from the stripe, and the stripe's centre on the light left once the color
// image's share is taken out, on rows where the scene's light changes under
// the stripe and pulls the laser image's own centre aside.
#include "calibrate/laser_light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "profile/laser_column.h"
#include "profile/stripe.h"

namespace {

constexpr size_t kWidth = 96;

unsigned char byte(double value) {
  return static_cast<unsigned char>(std::min(255.0, std::max(0.0, value)) + 0.5);
}

// A scene row: `left` up to column stepAt, `right` from there on (red,
// green and blue alike), and the laser image's row of it: `share` of the
// scene with a Gaussian stripe (sigma 1, red 200, green and blue 50) at
// `centre`.
struct RowPair {
  std::vector<unsigned char> color, laser;
};
RowPair makeRows(double left, double right, size_t stepAt, double share, double centre) {
  RowPair rows{std::vector<unsigned char>(3 * kWidth), std::vector<unsigned char>(3 * kWidth)};
  for (size_t x = 0; x < kWidth; ++x) {
    const double scene = x < stepAt ? left : right;
    const double d = static_cast<double>(x) - centre;
    const double glow = 200 * std::exp(-d * d / 2);
    for (size_t c = 0; c < 3; ++c) {
      rows.color[3 * x + c] = byte(scene);
      rows.laser[3 * x + c] = byte(share * scene + (c == 0 ? glow : glow / 4));
    }
  }
  return rows;
}

// The laser image's own stripe, as the program finds it.
StripeRow laserStripe(const std::vector<unsigned char>& laser) {
  std::vector<unsigned char> pixels(kWidth * LASER_PIXEL_BYTES, 0);
  for (size_t x = 0; x < kWidth; ++x) {
    std::copy_n(&laser[3 * x], 3, &pixels[x * LASER_PIXEL_BYTES]);
  }
  return findStripe(pixels.data(), kWidth, laserColumn(pixels.data(), kWidth));
}

}  // namespace

TEST(LaserLight, AmbientShareComesFromAroundTheStripe) {
  const struct {
    const char* what;
    double left, right, share;
  } cases[] = {
      {"a dim scene", 60, 120, 0.06},
      {"a bright scene", 200, 90, 0.3},
      {"no ambient light", 150, 40, 0},
      {"the laser image as bright as the color image", 100, 160, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AmbientSums sums;
    for (const double centre : {40.3, 47.6, 52.1}) {
      const RowPair rows = makeRows(c.left, c.right, 48, c.share, centre);
      addAmbientRow(rows.laser.data(), rows.color.data(), kWidth, laserStripe(rows.laser).column,
                    &sums);
    }
    // The bytes' rounding: half a level in about a hundred.
    EXPECT_NEAR(ambientShare(sums), c.share, 0.01);
  }
  // A black color image shows no ambient light; a row without a column
  // adds nothing.
  AmbientSums none;
  const RowPair black = makeRows(0, 0, 48, 0, 40);
  addAmbientRow(black.laser.data(), black.color.data(), kWidth, 40, &none);
  addAmbientRow(black.laser.data(), makeRows(90, 90, 48, 0, 40).color.data(), kWidth, -1, &none);
  EXPECT_EQ(ambientShare(none), 0);
}

TEST(LaserLight, CentreStaysWhereTheSceneChangesUnderTheStripe) {
  const struct {
    const char* what;
    double left, right, share, centre;
  } cases[] = {
      {"a brighter scene right of the stripe", 40, 200, 0.06, 47.7},
      {"a brighter scene left of the stripe", 220, 30, 0.1, 48.2},
      {"a face edge under the stripe", 60, 180, 0.2, 48.45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RowPair rows = makeRows(c.left, c.right, 48, c.share, c.centre);
    const StripeRow own = laserStripe(rows.laser);
    AmbientSums sums;
    addAmbientRow(rows.laser.data(), rows.color.data(), kWidth, own.column, &sums);
    std::vector<double> levels;
    laserLight(rows.laser.data(), rows.color.data(), kWidth, own.column, ambientShare(sums),
               &levels);
    const StripeRow light = findStripeInLevels(levels.data(), kWidth, own.column);
    // The laser image's own centre is pulled towards the brighter side; its
    // own light's is not.
    EXPECT_GT(std::fabs(own.centre - c.centre), 0.02) << own.centre;
    EXPECT_NEAR(light.centre, c.centre, 0.01);
  }
}

// The lumas from tables against the luma's own sum of products, for every
// colour of three bytes, laid out 3 and LASER_PIXEL_BYTES bytes apart.
TEST(LaserLight, TabledLumasAreThePlainSums) {
  std::vector<unsigned char> pixels(256 * LASER_PIXEL_BYTES, 7);
  std::vector<double> luma(256);
  for (const size_t stride : {size_t{3}, LASER_PIXEL_BYTES}) {
    for (int r = 0; r < 256; ++r) {
      for (int g = 0; g < 256; ++g) {
        for (int b = 0; b < 256; ++b) {
          unsigned char* p = &pixels[stride * static_cast<size_t>(b)];
          p[0] = static_cast<unsigned char>(r);
          p[1] = static_cast<unsigned char>(g);
          p[2] = static_cast<unsigned char>(b);
        }
        pixelLumas(pixels.data(), stride, 256, luma.data());
        for (int b = 0; b < 256; ++b) {
          const double plain = 0.299 * r + 0.587 * g + 0.114 * b;
          ASSERT_EQ(plain, luma[static_cast<size_t>(b)]) << r << " " << g << " " << b;
        }
      }
    }
  }
}

// The lumas of runs of every length up to 13 from every offset up to 5 (so
// that runs taken four pixels at a time end in every way), of random bytes,
// against the luma's own sum of products; the bytes after a run untouched.
TEST(LaserLight, LumasOfEveryRunLength) {
  unsigned state = 2024;
  std::vector<unsigned char> pixels(20 * LASER_PIXEL_BYTES);
  for (unsigned char& byte : pixels) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<unsigned char>(state >> 16);
  }
  for (const size_t stride : {size_t{3}, LASER_PIXEL_BYTES}) {
    for (size_t offset = 0; offset <= 5; ++offset) {
      for (size_t count = 0; count <= 13; ++count) {
        std::vector<double> luma(count + 1, -1);
        pixelLumas(&pixels[offset * stride], stride, count, luma.data());
        for (size_t x = 0; x < count; ++x) {
          const unsigned char* p = &pixels[(offset + x) * stride];
          ASSERT_EQ(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2], luma[x])
              << stride << " " << offset << " " << count << " " << x;
        }
        EXPECT_EQ(luma[count], -1);
      }
    }
  }
}

// The sums and levels from the rows' lumas against those from their bytes,
// bit for bit: random rows of every width up to 120, every column (and -1),
// sums carried over from earlier rows, with and without a color row.
TEST(LaserLight, LumasGiveTheBytesSumsAndLevels) {
  unsigned state = 12345;
  const auto next = [&]() {
    state = state * 1103515245u + 12345u;
    return static_cast<unsigned char>(state >> 16);
  };
  for (size_t width = 1; width <= 120; ++width) {
    std::vector<unsigned char> laser(3 * width), color(3 * width);
    for (size_t i = 0; i < 3 * width; ++i) {
      laser[i] = width % 7 == 0 ? 255 : next();
      color[i] = width % 11 == 0 ? 0 : next();
    }
    std::vector<double> laserLuma(width), colorLuma(width);
    pixelLumas(laser.data(), 3, width, laserLuma.data());
    pixelLumas(color.data(), 3, width, colorLuma.data());
    AmbientSums bytes{1.25, 3.5}, lumas = bytes;
    for (int column = -1; column < static_cast<int>(width); ++column) {
      addAmbientRow(laser.data(), color.data(), width, column, &bytes);
      addAmbientLumas(laserLuma.data(), colorLuma.data(), width, column, &lumas);
      ASSERT_EQ(bytes.laserColor, lumas.laserColor) << width << " " << column;
      ASSERT_EQ(bytes.colorColor, lumas.colorColor) << width << " " << column;
      const double share = (column + 2) / 130.0;
      for (const bool withColor : {true, false}) {
        std::vector<double> fromBytes(width, -9), fromLumas(width, -9);
        laserLight(laser.data(), withColor ? color.data() : nullptr, width, column, share,
                   &fromBytes);
        laserLightOfLumas(laserLuma.data(), withColor ? colorLuma.data() : nullptr, width, column,
                          share, &fromLumas);
        ASSERT_EQ(fromBytes, fromLumas) << width << " " << column << " " << withColor;
      }
    }
  }
}
