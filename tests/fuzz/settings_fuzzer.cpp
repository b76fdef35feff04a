// libFuzzer target: arbitrary bytes as a command line (arguments separated by
// NUL bytes) through parseSettings, and, when the settings are accepted, a
// small scan of three frames through the extraction and the PLY writer with
// those settings. Every setting the parser lets through must be safe for the
// rest of the program.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "image/image.h"
#include "output/ply_writer.h"
#include "profile/laser_profile.h"

namespace {

// A small laser frame with a stripe across it, standing in for any image.
class StripeImage : public Image {
 public:
  StripeImage(int w, int h) {
    width = w;
    height = h;
    samples.reset(new unsigned char[static_cast<size_t>(w) * h * 3]());
    for (int y = 0; y < h; ++y) {
      unsigned char* p = samples.get() + offset((y * 3) % w, y);
      p[0] = p[1] = p[2] = 255;
    }
  }
  bool load(const char*) override { return false; }
};

struct Defaults {
  float hfov = CAMERA_HFOV, vfov = CAMERA_VFOV, distance = CAMERA_DISTANCE, offset = LASER_OFFSET;
  int horiz = HORIZ_AVG, vert = VERT_AVG, frameSkip = FRAME_SKIP, pointSkip = POINT_SKIP;

  void restore() const {
    CAMERA_HFOV = hfov;
    CAMERA_VFOV = vfov;
    CAMERA_DISTANCE = distance;
    LASER_OFFSET = offset;
    HORIZ_AVG = horiz;
    VERT_AVG = vert;
    FRAME_SKIP = frameSkip;
    POINT_SKIP = pointSkip;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Defaults defaults;
  defaults.restore();

  // argv[0], then one argument per NUL-separated piece.
  std::vector<std::string> args = {"quorvellintax", ""};
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\0') {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  if (size == 0) args.pop_back();
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);

  std::string error;
  if (!parseSettings(static_cast<int>(args.size()), argv.data(), &error)) {
    if (error.empty()) std::abort();
    return 0;
  }

  const int frameCount = 3;
  const StripeImage laser(7, 5);
  std::unique_ptr<float[]> profiles[frameCount];
  const float* frames[frameCount];
  int rows = 0;
  for (int i = 0; i < frameCount; ++i) {
    profiles[i] = extractProfile(laser, laser, i, frameCount, &rows);
    frames[i] = profiles[i].get();
  }
  static FILE* sink = std::fopen("/dev/null", "w");
  if (sink == nullptr) std::abort();
  outputFrames(rows, frameCount, frames, sink);
  return 0;
}
