// Benchmarks of the per-frame work: the laser column search and the whole
// frame as the program processes it, beside the JPEG decode of the same
// frame, which every frame pays anyway.
//
// Run: bench/run.sh (or build with -DQUORVELLINTAX_BENCH=ON and run
// build/bench/profile_bench). Compare figures within one run only.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "aids/jpeg_writer.h"
#include "image/jpeg.h"
#include "profile/laser_column.h"
#include "profile/laser_profile.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 960;
constexpr int kFrames = 8;  // different frames, so that no branch pattern repeats

// A camera-sized laser frame: dim noise with a Gaussian stripe wandering
// across the rows, a different course in every frame.
std::vector<unsigned char> laserSamples(int frame) {
  std::vector<unsigned char> samples(static_cast<size_t>(kWidth) * kHeight * 3);
  unsigned state = 12345 + frame;
  for (int y = 0; y < kHeight; ++y) {
    const double column = kWidth / 2 + 200 * std::sin(y / 90.0 + frame);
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
  std::vector<std::string> laser;
  std::string color = "/tmp/quorvellintax-bench-color.jpg";
  Frames() {
    JpegOptions options;
    options.quality = 90;
    options.subsampling = 420;
    for (int f = 0; f < kFrames; ++f) {
      laser.push_back("/tmp/quorvellintax-bench-laser-" + std::to_string(f) + ".jpg");
      writeJpeg(laser.back(), kWidth, kHeight, 3, laserSamples(f), options);
    }
    writeJpeg(color, kWidth, kHeight, 3, colorSamples(), options);
  }
  ~Frames() {
    for (const std::string& name : laser) std::remove(name.c_str());
    std::remove(color.c_str());
  }
};

const Frames& frames() {
  static const Frames files;
  return files;
}

// The rows of all laser frames in the search's layout, decoded once.
const std::vector<unsigned char>& laserRows() {
  static const std::vector<unsigned char> rows = [] {
    std::vector<unsigned char> all;
    for (const std::string& name : frames().laser) {
      JPEG image;
      image.load(name.c_str());
      for (int y = 0; y < kHeight; ++y) {
        const unsigned char* rgb = image.getRow(y);
        for (int x = 0; x < kWidth; ++x) {
          all.insert(all.end(), rgb + 3 * x, rgb + 3 * x + 3);
          all.push_back(0xff);
        }
      }
    }
    return all;
  }();
  return rows;
}

// Baseline: decoding a frame's two images into rasters.
void BM_DecodeFrameImages(benchmark::State& state) {
  size_t f = 0;
  for (auto _ : state) {
    JPEG laser, color;
    benchmark::DoNotOptimize(laser.load(frames().laser[f++ % kFrames].c_str()));
    benchmark::DoNotOptimize(color.load(frames().color.c_str()));
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_DecodeFrameImages)->Unit(benchmark::kMillisecond);

// Runs search(row, width) over every row of a frame per iteration (items:
// pixels), each row first copied into a row buffer, as the program runs the
// search on each freshly decoded row in the cache.
template <typename Search>
void searchEveryRow(benchmark::State& state, Search search) {
  const std::vector<unsigned char>& rows = laserRows();
  const size_t rowBytes = static_cast<size_t>(kWidth) * LASER_PIXEL_BYTES;
  std::vector<unsigned char> row(rowBytes + 8);
  size_t next = 0;
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(row.data() + 4, &rows[next * rowBytes], rowBytes);
      next = (next + 1) % (static_cast<size_t>(kFrames) * kHeight);
      benchmark::DoNotOptimize(search(row.data() + 4, kWidth));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The laser column search.
void BM_LaserColumn(benchmark::State& state) {
  searchEveryRow(state, [](const unsigned char* row, int width) {
    return laserColumn(row, static_cast<size_t>(width));
  });
}
BENCHMARK(BM_LaserColumn)->Unit(benchmark::kMillisecond);

// For comparison: the search as its definition reads, the float brightness
// of every pixel compared in turn.
void BM_PlainLaserColumn(benchmark::State& state) {
  searchEveryRow(state, [](const unsigned char* row, int width) {
    int column = -1;
    float best = 0;
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = row + static_cast<size_t>(x) * LASER_PIXEL_BYTES;
      const float brightness = static_cast<float>(p[0]) / 255 + static_cast<float>(p[1]) / 255 +
                               static_cast<float>(p[2]) / 255;
      if (brightness > best) {
        best = brightness;
        column = x;
      }
    }
    return column;
  });
}
BENCHMARK(BM_PlainLaserColumn)->Unit(benchmark::kMillisecond);

// The copying of the rows alone, to subtract from the two above.
void BM_LaserColumnRowCopyOnly(benchmark::State& state) {
  searchEveryRow(state, [](const unsigned char* row, int) { return row[0]; });
}
BENCHMARK(BM_LaserColumnRowCopyOnly)->Unit(benchmark::kMillisecond);

// A whole frame as the program processes it: two decodes and the profile;
// with stripes, each row's stripe as well, as a tool asks for it.
void processFrames(benchmark::State& state, const ProfileRequest& request) {
  const ScanSettings settings = defaultScanSettings();
  size_t f = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(processRawFrame(frames().laser[f++ % kFrames].c_str(),
                                             frames().color.c_str(), 1, 200, settings,
                                             readFrameFile, request));
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
void BM_ProcessRawFrame(benchmark::State& state) { processFrames(state, {}); }
BENCHMARK(BM_ProcessRawFrame)->Unit(benchmark::kMillisecond);
void BM_ProcessRawFrameWithStripes(benchmark::State& state) { processFrames(state, {true}); }
BENCHMARK(BM_ProcessRawFrameWithStripes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
