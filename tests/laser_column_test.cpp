// The laser column search against the plain definition: the leftmost pixel
// whose float brightness, red / 255 + green / 255 + blue / 255, is strictly
// greatest. The search compares integer channel sums first; the exhaustive
// test shows why that is exact, the table that the result is the same.
#include "profile/laser_column.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The definition, pixel by pixel.
int plainLaserColumn(const std::vector<unsigned char>& rgb) {
  int column = -1;
  float best = 0;
  for (size_t x = 0; x < rgb.size() / 3; ++x) {
    const float brightness = static_cast<float>(rgb[3 * x]) / 255 +
                             static_cast<float>(rgb[3 * x + 1]) / 255 +
                             static_cast<float>(rgb[3 * x + 2]) / 255;
    if (brightness > best) {
      best = brightness;
      column = static_cast<int>(x);
    }
  }
  return column;
}

// The row in the search's layout, with a filler byte that must not count.
std::vector<unsigned char> padded(const std::vector<unsigned char>& rgb) {
  std::vector<unsigned char> row(rgb.size() / 3 * LASER_PIXEL_BYTES, 0xff);
  for (size_t x = 0; x < rgb.size() / 3; ++x)
    std::memcpy(&row[x * LASER_PIXEL_BYTES], &rgb[3 * x], 3);
  return row;
}

}  // namespace

// Every pixel value: all pixels whose channels sum to s are darker than all
// pixels whose channels sum to s + 1, so a larger sum is always brighter.
TEST(LaserColumn, LargerChannelSumIsAlwaysBrighter) {
  std::vector<float> darkest(766, 10), brightest(766, -1);
  for (unsigned r = 0; r < 256; ++r) {
    for (unsigned g = 0; g < 256; ++g) {
      for (unsigned b = 0; b < 256; ++b) {
        const float brightness = laserBrightness(r, g, b);
        const unsigned sum = r + g + b;
        if (brightness < darkest[sum]) darkest[sum] = brightness;
        if (brightness > brightest[sum]) brightest[sum] = brightness;
      }
    }
  }
  EXPECT_EQ(brightest[0], 0.0f);
  EXPECT_GT(darkest[1], 0.0f);
  for (unsigned sum = 0; sum < 765; ++sum) {
    ASSERT_LT(brightest[sum], darkest[sum + 1]) << "sum " << sum;
  }
  // Within one sum the brightness does vary, so ties need the float.
  EXPECT_LT(darkest[3], brightest[3]);
}

TEST(LaserColumn, FindsThePlainLeftmostStrictMaximum) {
  struct Case {
    const char* name;
    size_t width;
    int noise;  // the largest noise value per channel
    std::vector<std::pair<size_t, std::vector<unsigned char>>> pixels;  // placed over the noise
  } cases[] = {
      {"one pixel", 1, 0, {{0, {9, 9, 9}}}},
      {"black row", 100, 0, {}},
      {"black but the last pixel", 100, 0, {{99, {0, 0, 1}}}},
      {"noise only", 1280, 30, {}},
      {"dim noise, many ties", 1280, 2, {}},
      {"stripe", 1280, 20, {{700, {250, 60, 60}}, {701, {255, 70, 70}}, {702, {250, 60, 60}}}},
      // Same channel sum, different floats: (1, 2, 0) is brighter than (3, 0, 0).
      {"tie broken by the float, later block", 200, 0, {{3, {3, 0, 0}}, {150, {1, 2, 0}}}},
      {"tie broken by the float, same block", 200, 0, {{3, {3, 0, 0}}, {5, {1, 2, 0}}}},
      {"equal pixels: leftmost",
       200,
       0,
       {{40, {0, 255, 0}}, {41, {255, 0, 0}}, {160, {0, 0, 255}}}},
      {"last pixel of a partial block", 33, 5, {{32, {200, 0, 0}}}},
      {"first pixel", 64, 5, {{0, {200, 0, 0}}}},
      {"saturated stripe", 640, 10, {{300, {255, 255, 255}}, {301, {255, 255, 255}}}},
      // Longer than the search's segment of 32768 pixels.
      {"long row, best in the second segment", 70000, 40, {{50000, {255, 0, 0}}}},
      {"long row, equal best in both segments",
       70000,
       40,
       {{100, {255, 0, 0}}, {40000, {0, 0, 255}}}},
      {"long row, float tie across segments", 70000, 0, {{100, {3, 0, 0}}, {40000, {1, 2, 0}}}},
  };
  std::mt19937 random(12345);
  for (const Case& c : cases) {
    std::vector<unsigned char> rgb(c.width * 3, 0);
    if (c.noise > 0) {
      std::uniform_int_distribution<int> value(0, c.noise);
      for (unsigned char& byte : rgb) byte = static_cast<unsigned char>(value(random));
    }
    for (const auto& [x, pixel] : c.pixels) std::memcpy(&rgb[3 * x], pixel.data(), 3);
    const std::vector<unsigned char> row = padded(rgb);
    EXPECT_EQ(laserColumn(row.data(), c.width), plainLaserColumn(rgb)) << c.name;
    for (size_t k = 0; k < laserColumnKernelCount(); ++k) {
      EXPECT_EQ(laserColumnWithKernel(k, row.data(), c.width), plainLaserColumn(rgb))
          << c.name << ", " << laserColumnKernelName(k);
    }
  }
  EXPECT_EQ(laserColumn(nullptr, 0), -1);
}

// Random rows of every kind of content, against the definition, with every
// copy of the search's vector pass that this processor can run.
TEST(LaserColumn, AgreesWithThePlainSearchOnRandomRows) {
  std::mt19937 random(777);
  for (int trial = 0; trial < 3000; ++trial) {
    const size_t width = 1 + random() % 300;
    const int range = 1 + static_cast<int>(random() % 256);
    std::uniform_int_distribution<int> value(0, range - 1);
    std::vector<unsigned char> rgb(width * 3);
    for (unsigned char& byte : rgb) byte = static_cast<unsigned char>(value(random));
    const std::vector<unsigned char> row = padded(rgb);
    for (size_t k = 0; k < laserColumnKernelCount(); ++k) {
      ASSERT_EQ(laserColumnWithKernel(k, row.data(), width), plainLaserColumn(rgb))
          << "trial " << trial << ", width " << width << ", range " << range << ", "
          << laserColumnKernelName(k);
    }
  }
}

TEST(LaserColumn, ListsThePlainKernelFirst) {
  ASSERT_GE(laserColumnKernelCount(), 1u);
  EXPECT_STREQ(laserColumnKernelName(0), "plain");
  std::string names;
  for (size_t k = 0; k < laserColumnKernelCount(); ++k)
    names += std::string(" ") + laserColumnKernelName(k);
  std::printf("laser column kernels on this processor:%s\n", names.c_str());
}
