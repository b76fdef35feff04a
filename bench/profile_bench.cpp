// Benchmarks of the per-frame work: the laser column search over one image row
// and the whole profile of a frame, beside the JPEG decode of the same frame
// as the baseline that every frame pays anyway.
//
// Run: bench/run.sh (or build with -DQUORVELLINTAX_BENCH=ON and run
// build/bench/profile_bench). Compare figures within one run only.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "image/jpeg.h"
#include "profile/laser_profile.h"
#include "tools/jpeg_writer.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 960;

// A camera-sized laser frame: dim noise with a Gaussian stripe wandering
// across the rows, and a textured colour frame.
std::vector<unsigned char> laserSamples() {
  std::vector<unsigned char> samples(static_cast<size_t>(kWidth) * kHeight * 3);
  unsigned state = 12345;
  for (int y = 0; y < kHeight; ++y) {
    const double column = kWidth / 2 + 200 * std::sin(y / 90.0);
    for (int x = 0; x < kWidth; ++x) {
      state = state * 1103515245u + 12345u;
      const double d = (x - column) / 2.0;
      const double value = 10 + (state >> 28) + 230 * std::exp(-d * d);
      unsigned char* p = &samples[(static_cast<size_t>(y) * kWidth + x) * 3];
      p[0] = static_cast<unsigned char>(std::fmin(value, 255));
      p[1] = p[2] = static_cast<unsigned char>(std::fmin(value * 0.3, 255));
    }
  }
  return samples;
}

std::vector<unsigned char> colorSamples() {
  std::vector<unsigned char> samples(static_cast<size_t>(kWidth) * kHeight * 3);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<unsigned char>(i * 7 % 253);
  return samples;
}

// The frame files, written once into the temporary directory.
struct Frames {
  std::string laser = "/tmp/quorvellintax-bench-laser.jpg";
  std::string color = "/tmp/quorvellintax-bench-color.jpg";
  Frames() {
    JpegOptions options;
    options.quality = 90;
    options.subsampling = 420;
    writeJpeg(laser, kWidth, kHeight, 3, laserSamples(), options);
    writeJpeg(color, kWidth, kHeight, 3, colorSamples(), options);
  }
  ~Frames() {
    std::remove(laser.c_str());
    std::remove(color.c_str());
  }
};

const Frames& frames() {
  static const Frames files;
  return files;
}

// Baseline: decoding the frame's two images.
void BM_DecodeFrameImages(benchmark::State& state) {
  for (auto _ : state) {
    JPEG laser, color;
    benchmark::DoNotOptimize(laser.load(frames().laser.c_str()));
    benchmark::DoNotOptimize(color.load(frames().color.c_str()));
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_DecodeFrameImages)->Unit(benchmark::kMillisecond);

// The laser column search over every row of a decoded frame.
void BM_FindLaserColumn(benchmark::State& state) {
  JPEG laser, color;
  laser.load(frames().laser.c_str());
  color.load(frames().color.c_str());
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) benchmark::DoNotOptimize(findLaserColumn(laser, color, y));
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FindLaserColumn)->Unit(benchmark::kMillisecond);

// A whole frame as the program processes it: two decodes and the profile.
void BM_ProcessRawFrame(benchmark::State& state) {
  int rows = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        processRawFrame(frames().laser.c_str(), frames().color.c_str(), 1, 200, &rows));
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_ProcessRawFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
