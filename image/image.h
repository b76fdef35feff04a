// Image: an in-memory 8-bit RGB raster with pixel access.
//
// Rows run from top to bottom, each row width x 3 bytes, each pixel red,
// green, blue. A concrete file format derives from Image and fills the raster
// in its load(). Accessors take the column x first, then the row y, and do not
// check their coordinates: callers keep 0 <= x < width and 0 <= y < height.
#ifndef QUORVELLINTAX_IMAGE_IMAGE_H_
#define QUORVELLINTAX_IMAGE_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <memory>

class Image {
 public:
  Image();
  virtual ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Fills the raster from the named file; true on success. A failed load
  // leaves the image as it was.
  virtual bool load(const char* fileName) = 0;

  int getWidth() const { return width; }
  int getHeight() const { return height; }

  // The bytes of row y: width pixels of red, green, blue.
  const unsigned char* getRow(int y) const { return samples.get() + offset(0, y); }

  int getPixelRed(int x, int y) const { return samples[offset(x, y)]; }
  int getPixelGreen(int x, int y) const { return samples[offset(x, y) + 1]; }
  int getPixelBlue(int x, int y) const { return samples[offset(x, y) + 2]; }

  // The packed pixel: red in bits 31-24, green 23-16, blue 15-8 and alpha
  // 7-0. A raster has no alpha, so the alpha byte is always 255.
  uint32_t getPixel(int x, int y) const {
    const unsigned char* p = samples.get() + offset(x, y);
    return packPixel(p[0], p[1], p[2], 255);
  }

  // The colour covering the rectangle (x0, y0)-(x1, y1), in pixel units, each
  // touched pixel weighted by its area of overlap. Pixels outside the raster
  // and pixels whose packed value equals `key` contribute nothing; the alpha
  // byte carries the covered share of the rectangle. 0 for an empty rectangle
  // or one that nothing covers.
  uint32_t getPixelArea(float x0, float y0, float x1, float y1, uint32_t key) const;

  static uint32_t packPixel(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    return (red << 24) + (green << 16) + (blue << 8) + alpha;
  }

 protected:
  // Byte offset of pixel (x, y): (y * width + x) * 3, in size_t.
  size_t offset(int x, int y) const {
    return (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  }

  int width;
  int height;
  std::unique_ptr<unsigned char[]> samples;  // width * height * 3 bytes, or none
};

#endif  // QUORVELLINTAX_IMAGE_IMAGE_H_
