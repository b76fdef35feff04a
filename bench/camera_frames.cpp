// camera-frames: writes a scan of camera-like frames for the speed benchmark,
// harder to decode than the synthesiser's clean ones: each laser image is a
// dark, noisy picture with a red stripe 1 to 3 pixels wide that wanders and
// has gaps, each colour image a textured photo-like picture. The frames are
// not of any object; they are for timing only.
//
// NOISE is "sensor" (the default) or "heavy". Sensor noise is what a small
// camera gives in a dim room: a standard deviation of about 2 levels, shared
// in part by each 2 x 2 cell of pixels as demosaicing shares it, and a
// photo's grain of about 3 levels. Heavy noise is independent for every
// pixel and channel, about 7 levels in the laser image and 9 in the photo:
// the hardest case for a decoder, much more than a camera shows.
//
// Usage: camera-frames DIR FRAMES WxH SUBSAMPLING QUALITY [NOISE]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "aids/jpeg_writer.h"

namespace {

unsigned nextRandom(unsigned* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state >> 8;
}

// Noise of about `sigma` levels for pixel (x, y) of a frame, from a hash of
// its place: the sum of four uniform values (close to a normal
// distribution), two thirds of it shared by the pixel's 2 x 2 cell.
double sensorNoise(int x, int y, int frame, int channel, double sigma) {
  const auto uniform4 = [](unsigned seed) {
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
      seed ^= seed >> 15;
      seed *= 2246822519u;
      seed ^= seed >> 13;
      seed *= 3266489917u;
      seed ^= seed >> 16;
      sum += (seed & 0xffff) / 65535.0 - 0.5;
      seed += 0x9e3779b9u;
    }
    return sum;  // standard deviation 1 / sqrt(3)
  };
  const unsigned base =
      static_cast<unsigned>(frame) * 0x01000193u + static_cast<unsigned>(channel) * 0x5bd1e995u;
  const double cell = uniform4(base ^ (static_cast<unsigned>(x / 2) * 73856093u) ^
                               (static_cast<unsigned>(y / 2) * 19349663u));
  const double own = uniform4(base ^ (static_cast<unsigned>(x) * 83492791u) ^
                              (static_cast<unsigned>(y) * 2654435761u) ^ 0xabcdefu);
  return sigma * std::sqrt(3.0) * (0.8 * cell + 0.6 * own);
}

unsigned char level(double v) {
  return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v));
}

std::vector<unsigned char> sensorLaserFrame(int width, int height, int frame) {
  std::vector<unsigned char> samples(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const double centre = width * (0.5 + 0.2 * std::sin(y / 90.0 + frame / 13.0));
    const double halfWidth = 0.5 + (y / 37 + frame) % 3 * 0.5;  // 1 to 3 pixels
    const bool gap = (y / 23 + frame) % 7 == 0;
    const double strength = 0.75 + 0.25 * std::sin(y / 17.0 + frame);
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &samples[(static_cast<size_t>(y) * width + x) * 3];
      double red = 9, green = 7, blue = 11;
      const double d = std::fabs(x - centre);
      if (!gap && d <= halfWidth + 2) {
        const double light = strength * std::exp(-0.5 * (d / halfWidth) * (d / halfWidth));
        red += 235 * light;
        green += 60 * light * light;
        blue += 40 * light * light;
      }
      p[0] = level(red + sensorNoise(x, y, frame, 0, 2));
      p[1] = level(green + sensorNoise(x, y, frame, 1, 2));
      p[2] = level(blue + sensorNoise(x, y, frame, 2, 2));
    }
  }
  return samples;
}

std::vector<unsigned char> sensorColourFrame(int width, int height, int frame) {
  std::vector<unsigned char> samples(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &samples[(static_cast<size_t>(y) * width + x) * 3];
      // Shading, a printed pattern and object edges, as a photo has.
      const double shade = 60 * std::sin(x / 97.0 + frame / 20.0) * std::cos(y / 131.0);
      const double pattern = 25 * std::sin(x / 5.0 + frame) * std::cos(y / 7.0);
      const bool inside = ((x / 160 + y / 120 + frame / 25) % 3) != 0;
      const double base = 120 + shade + (inside ? pattern : -30);
      p[0] = level(base + 25 + sensorNoise(x, y, frame, 0, 3));
      p[1] = level(base - 10 + sensorNoise(x, y, frame, 1, 3));
      p[2] = level(190 - base / 2 + sensorNoise(x, y, frame, 2, 3));
    }
  }
  return samples;
}

// Heavy noise: independent for every pixel and channel.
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
      int red = 8 + noise, green = 6 + static_cast<int>((r >> 5) % 20),
          blue = 10 + static_cast<int>((r >> 10) % 22);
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
      const double texture =
          40 * std::sin(x / 5.0 + frame) * std::cos(y / 7.0) + 25 * std::sin((x + y) / 2.3);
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
  const std::string noise = argc == 7 ? argv[6] : "sensor";
  if ((argc != 6 && argc != 7) || std::sscanf(argv[3], "%dx%d", &width, &height) != 2 ||
      width < 1 || height < 1 || (noise != "sensor" && noise != "heavy")) {
    std::fputs("usage: camera-frames DIR FRAMES WxH SUBSAMPLING QUALITY [sensor|heavy]\n", stderr);
    return 2;
  }
  const bool heavy = noise == "heavy";
  const std::string dir = argv[1];
  const int frames = std::atoi(argv[2]);
  JpegOptions options;
  options.subsampling = std::atoi(argv[4]);
  options.quality = std::atoi(argv[5]);
  for (int i = 0; i < frames; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/%08d.jpg", i);
    if (!writeJpeg(dir + name, width, height, 3,
                   heavy ? laserFrame(width, height, i) : sensorLaserFrame(width, height, i),
                   options))
      return 1;
    std::snprintf(name, sizeof name, "/a%08d.jpg", i);
    if (!writeJpeg(dir + name, width, height, 3,
                   heavy ? colourFrame(width, height, i) : sensorColourFrame(width, height, i),
                   options))
      return 1;
  }
  return 0;
}
