// The preview's picture in memory: width x height RGB pixels, 3 bytes each,
// rows top to bottom, with bounds-checked pixel writes.
#ifndef QUORVELLINTAX_TOOLS_PREVIEW_RASTER_H_
#define QUORVELLINTAX_TOOLS_PREVIEW_RASTER_H_

#include <cstddef>
#include <vector>

struct Rgb {
  unsigned char red = 0, green = 0, blue = 0;
};

struct Raster {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;  // width * height * 3 bytes

  Raster() = default;
  Raster(int w, int h, Rgb fill) : width(w), height(h) {
    rgb.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
      rgb[i] = fill.red;
      rgb[i + 1] = fill.green;
      rgb[i + 2] = fill.blue;
    }
  }

  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

  size_t offset(int x, int y) const {
    return (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  }

  // Sets the pixel at (x, y) if it lies in the raster.
  void set(int x, int y, Rgb colour) {
    if (!contains(x, y)) return;
    unsigned char* p = &rgb[offset(x, y)];
    p[0] = colour.red;
    p[1] = colour.green;
    p[2] = colour.blue;
  }

  Rgb get(int x, int y) const {
    const unsigned char* p = &rgb[offset(x, y)];
    return Rgb{p[0], p[1], p[2]};
  }
};

#endif  // QUORVELLINTAX_TOOLS_PREVIEW_RASTER_H_
