// camera-frames: writes a scan of camera-like frames for the speed benchmark,
// harder to decode than the synthesiser's clean ones: each laser image is a
// dark, noisy picture with a red stripe 1 to 3 pixels wide that wanders and
// has gaps, each colour image a textured photo-like picture. The frames are
// not of any object; they are for timing only.
//
// Usage: camera-frames DIR FRAMES WxH SUBSAMPLING QUALITY
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/jpeg_writer.h"

namespace {

unsigned nextRandom(unsigned* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state >> 8;
}

std::vector<unsigned char> laserFrame(int width, int height, int frame) {
  std::vector<unsigned char> samples(static_cast<size_t>(width) * height * 3);
  unsigned state = 12345u + static_cast<unsigned>(frame) * 7919u;
  for (int y = 0; y < height; ++y) {
    const double centre = width * (0.5 + 0.2 * std::sin(y / 90.0 + frame / 13.0));
    const double halfWidth = 0.5 + (y / 37 + frame) % 3 * 0.5;  // 1 to 3 pixels
    const bool gap = (y / 23 + frame) % 7 == 0;
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &samples[(static_cast<size_t>(y) * width + x) * 3];
      const unsigned r = nextRandom(&state);
      const int noise = static_cast<int>(r % 24);
      int red = 8 + noise, green = 6 + static_cast<int>((r >> 5) % 20), blue = 10 + static_cast<int>((r >> 10) % 22);
      const double d = std::fabs(x - centre);
      if (!gap && d <= halfWidth + 1) {
        const double light = d <= halfWidth ? 1.0 : halfWidth + 1 - d;
        red += static_cast<int>(200 * light);
        green += static_cast<int>(40 * light);
      }
      p[0] = static_cast<unsigned char>(red > 255 ? 255 : red);
      p[1] = static_cast<unsigned char>(green);
      p[2] = static_cast<unsigned char>(blue);
    }
  }
  return samples;
}

std::vector<unsigned char> colourFrame(int width, int height, int frame) {
  std::vector<unsigned char> samples(static_cast<size_t>(width) * height * 3);
  unsigned state = 777u + static_cast<unsigned>(frame) * 104729u;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &samples[(static_cast<size_t>(y) * width + x) * 3];
      const unsigned r = nextRandom(&state);
      const double texture = 40 * std::sin(x / 5.0 + frame) * std::cos(y / 7.0) +
                             25 * std::sin((x + y) / 2.3);
      const int grain = static_cast<int>(r % 32) - 16;
      const int base = 110 + static_cast<int>(texture) + grain;
      const int tile = ((x / 16 + y / 16 + frame) % 3) * 30;
      auto clamp = [](int v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); };
      p[0] = clamp(base + tile);
      p[1] = clamp(base - tile / 2 + static_cast<int>((r >> 6) % 16));
      p[2] = clamp(200 - base / 2 + static_cast<int>((r >> 12) % 24));
    }
  }
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 0, height = 0;
  if (argc != 6 || std::sscanf(argv[3], "%dx%d", &width, &height) != 2 || width < 1 ||
      height < 1) {
    std::fputs("usage: camera-frames DIR FRAMES WxH SUBSAMPLING QUALITY\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  const int frames = std::atoi(argv[2]);
  JpegOptions options;
  options.subsampling = std::atoi(argv[4]);
  options.quality = std::atoi(argv[5]);
  for (int i = 0; i < frames; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/%08d.jpg", i);
    if (!writeJpeg(dir + name, width, height, 3, laserFrame(width, height, i), options)) return 1;
    std::snprintf(name, sizeof name, "/a%08d.jpg", i);
    if (!writeJpeg(dir + name, width, height, 3, colourFrame(width, height, i), options)) return 1;
  }
  return 0;
}
