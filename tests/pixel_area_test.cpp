/*
 * Checks the word getPixelArea returns for a rectangle and a key colour, packed with red in the
 * top byte and alpha in the lowest. The colour is the overlap-weighted mean of the covered pixels
 * that are not the key. Alpha is their share of the rectangle, truncated to a byte. The fixture
 * paints a small image before each test, and tables of rectangles run against it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "image/image.h"
#include "tests/test_support.h"

namespace {

uint32_t packed(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  return (red << 24) | (green << 16) | (blue << 8) | alpha;
}

// A 4 x 8 image: (0, 0) = (100, 0, 0), (1, 0) = (200, 0, 0), (2, 5) =
// (10, 20, 30), (0, 1) = (40, 40, 40), the rest (7, 7, 7).
class GetPixelArea : public testing::Test {
 protected:
  void SetUp() override {
    image.setPixel(0, 0, 100, 0, 0);
    image.setPixel(1, 0, 200, 0, 0);
    image.setPixel(2, 5, 10, 20, 30);
    image.setPixel(0, 1, 40, 40, 40);
  }
  MemoryImage image{4, 8, 7, 7, 7};
};

constexpr uint32_t kNoKey = 0x01020304u;  // alpha 4: never matches a pixel
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

// The whole image sums to red 546 over 32 pixels, 17.06, which truncates to 17. A key pixel counts
// towards the area but not the colour: half the rectangle is left, so alpha is 127 and red stays
// 100.
TEST_F(GetPixelArea, WeighsPixelsByOverlap) {
  struct Case {
    const char* what;
    float x0, y0, x1, y1;
    uint32_t key;
    uint32_t expected;
  } cases[] = {
      {"one whole pixel", 2, 5, 3, 6, kNoKey, packed(10, 20, 30, 255)},
      {"half of two pixels", 0.5f, 0, 1.5f, 1, kNoKey, packed(150, 0, 0, 255)},
      {"half outside the image", -1, 1, 1, 2, kNoKey, packed(40, 40, 40, 127)},
      {"key pixel left out", 0, 0, 2, 1, packed(200, 0, 0, 255), packed(100, 0, 0, 127)},
      {"key with another alpha never matches", 2, 5, 3, 6, packed(10, 20, 30, 0),
       packed(10, 20, 30, 255)},
      {"quarter pixel", 2.25f, 5.25f, 2.75f, 5.75f, kNoKey, packed(10, 20, 30, 255)},
      {"whole image", 0, 0, 4, 8, kNoKey, packed(17, 8, 8, 255)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(image.getPixelArea(c.x0, c.y0, c.x1, c.y1, c.key), c.expected) << c.what;
  }
}

// The whole word is 0, colour included. NaN compares false with everything, so an "x1 <= x0" test
// alone would let it through.
TEST_F(GetPixelArea, NothingCoveredGivesZero) {
  struct Case {
    const char* what;
    float x0, y0, x1, y1;
    uint32_t key;
  } cases[] = {
      {"x1 equals x0", 1, 1, 1, 2, kNoKey},
      {"inverted rectangle", 2, 2, 1, 3, kNoKey},
      {"wholly left of the image", -5, 0, -1, 1, kNoKey},
      {"wholly below the image", 0, 9, 1, 12, kNoKey},
      {"every touched pixel is the key", 2, 5, 3, 6, packed(10, 20, 30, 255)},
      {"corner not a number", kNaN, 0, 1, 1, kNoKey},
      {"other corner not a number", 0, 0, 1, kNaN, kNoKey},
      {"infinite empty rectangle", kInf, 0, kInf, 1, kNoKey},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(image.getPixelArea(c.x0, c.y0, c.x1, c.y1, c.key), 0u) << c.what;
  }
}

TEST(GetPixelAreaClipping, HugeRectangleVisitsOnlyTheRaster) {
  // A rectangle of 2^62 square pixels: the colour is the image's mean, and
  // the alpha of a tiny covered share truncates to 0. It must return at once,
  // not loop over pixels outside the raster.
  const MemoryImage image(2, 2, 90, 60, 30);
  EXPECT_EQ(image.getPixelArea(-1e9f, -1e9f, 1e9f, 1e9f, kNoKey), packed(90, 60, 30, 0));
  // The area is infinite, yet the colour must still come out.
  EXPECT_EQ(image.getPixelArea(-kInf, 0, kInf, 1, kNoKey), packed(90, 60, 30, 0));
}
