/*
 * Checks that an image starts with no size, that a pixel packs into one 32-bit value, and that
 * samples lie row by row, three bytes to a pixel.
 */
#include "image/image.h"

#include <gtest/gtest.h>

#include "image/jpeg.h"
#include "tests/test_support.h"

TEST(Image, StartsEmpty) {
  JPEG image;
  EXPECT_EQ(image.getWidth(), 0);
  EXPECT_EQ(image.getHeight(), 0);
}

TEST(Image, PacksPixelWithOpaqueAlpha) {
  struct Case {
    unsigned char red, green, blue;
    // Red is the top byte and alpha, fixed at 0xff, the lowest: 0x12, 0x34, 0x56 give 0x123456ff.
    uint32_t packed;
  } cases[] = {
      {255, 255, 255, 0xffffffffu}, {0, 0, 0, 0x000000ffu},   {255, 0, 0, 0xff0000ffu},
      {0, 255, 0, 0x00ff00ffu},     {0, 0, 255, 0x0000ffffu}, {0x12, 0x34, 0x56, 0x123456ffu},
  };
  for (const Case& c : cases) {
    MemoryImage image(1, 1, c.red, c.green, c.blue);
    EXPECT_EQ(image.getPixel(0, 0), c.packed)
        << int(c.red) << " " << int(c.green) << " " << int(c.blue);
  }
}

TEST(Image, RowMajorRgbLayout) {
  MemoryImage image(4, 2);
  image.setPixel(3, 1, 200, 100, 50);
  // Fills bytes 18 to 20, so a write running past its pixel would spoil the 200 at byte 21.
  image.setPixel(2, 1, 1, 2, 3);
  image.setPixel(3, 0, 4, 5, 6);
  // Pixel (3, 1) of a 4 x 2 image starts at byte (1 * 4 + 3) * 3 = 21.
  EXPECT_EQ(image.bytes()[21], 200);
  EXPECT_EQ(image.bytes()[22], 100);
  EXPECT_EQ(image.bytes()[23], 50);
  EXPECT_EQ(image.getPixelRed(3, 1), 200);
  EXPECT_EQ(image.getPixelGreen(3, 1), 100);
  EXPECT_EQ(image.getPixelBlue(3, 1), 50);
  EXPECT_EQ(image.getPixelRed(2, 1), 1);
  EXPECT_EQ(image.getPixelBlue(3, 0), 6);
}
