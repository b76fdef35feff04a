// quorvellintax-sample: writes a small sample scan for the default settings
// into a directory: the laser and color frames of a vase-like object, so that
// quorvellintax has something to turn into a cloud.
//
// Usage: quorvellintax-sample DIR [FRAMES [WIDTH HEIGHT]]
//
// The laser stripe of every row is put at the column whose camera angle gives
// the vase's radius on the laser plane, for the default geometry (field of
// view 50 degrees, camera distance 0.3, laser offset 45 degrees).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scan/frame_names.h"
#include "tools/jpeg_writer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHfovDeg = 50.0;
constexpr double kCameraDistance = 0.3;
constexpr double kLaserOffsetDeg = 45.0;

// The vase's radius at height fraction h (0 top, 1 bottom) and turn angle phi,
// in the camera distance's unit: a waisted body with a small bump that turns
// with the object.
double vaseRadius(double h, double phi) {
  const double body = 0.045 + 0.02 * std::sin(h * 2.5 * kPi + 0.6) + 0.01 * h;
  return body + 0.008 * std::exp(-4.0 * (1.0 - std::cos(phi)));
}

// Column whose camera angle alpha puts the lit point at distance rho from the
// axis: rho * sin(alpha + L) = D * sin(alpha), so tan(alpha) = rho sin L / (D - rho cos L).
double stripeColumn(double rho, int width) {
  const double offset = kLaserOffsetDeg * kPi / 180.0;
  const double alphaDeg =
      std::atan2(rho * std::sin(offset), kCameraDistance - rho * std::cos(offset)) * 180.0 / kPi;
  return (0.5 - alphaDeg / kHfovDeg) * width;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: quorvellintax-sample DIR [FRAMES [WIDTH HEIGHT]]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int frames = argc > 2 ? std::atoi(argv[2]) : 60;
  const int width = argc > 4 ? std::atoi(argv[3]) : 320;
  const int height = argc > 4 ? std::atoi(argv[4]) : 240;
  if (frames < 1 || frames > 100000 || width < 16 || width > 8192 || height < 16 || height > 8192) {
    std::fprintf(stderr,
                 "quorvellintax-sample: FRAMES must be 1..100000, WIDTH and HEIGHT 16..8192\n");
    return 2;
  }

  const size_t size = static_cast<size_t>(width) * height * 3;
  std::vector<unsigned char> laser(size), color(size);
  for (int f = 0; f < frames; ++f) {
    const double phi = 2.0 * kPi * f / frames;
    for (size_t i = 0; i < size; i += 3) {  // dim ambient light
      laser[i] = 12;
      laser[i + 1] = 8;
      laser[i + 2] = 8;
    }
    for (int y = 0; y < height; ++y) {
      const double h = (y + 0.5) / height;
      const double column = stripeColumn(vaseRadius(h, phi), width);
      for (int x = 0; x < width; ++x) {
        unsigned char* l = &laser[(static_cast<size_t>(y) * width + x) * 3];
        unsigned char* c = &color[(static_cast<size_t>(y) * width + x) * 3];
        const double d = (x - column) / 1.2;
        const double glow = 240.0 * std::exp(-d * d);
        l[0] = static_cast<unsigned char>(std::fmin(255.0, l[0] + glow));
        l[1] = static_cast<unsigned char>(std::fmin(255.0, l[1] + glow * 0.3));
        l[2] = static_cast<unsigned char>(std::fmin(255.0, l[2] + glow * 0.3));
        // Colour: bands down the vase, a different tint on each quarter turn.
        const int band = static_cast<int>(h * 8);
        const int quarter = static_cast<int>(4.0 * f / frames);
        c[0] = static_cast<unsigned char>(band % 2 ? 200 : 60 + 40 * quarter);
        c[1] = static_cast<unsigned char>(band % 3 == 0 ? 180 : 70);
        c[2] = static_cast<unsigned char>(40 + 50 * quarter);
      }
    }
    if (!writeJpeg(dir + "/" + laserImageName(f), width, height, 3, laser) ||
        !writeJpeg(dir + "/" + colorImageName(f), width, height, 3, color)) {
      return 1;
    }
  }
  std::fprintf(stderr, "quorvellintax-sample: wrote %d frames of %d x %d to %s\n", frames, width,
               height, dir.c_str());
  return 0;
}
