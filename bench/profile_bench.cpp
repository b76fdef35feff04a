// Benchmarks of the per-frame work: the laser column search and the whole
// frame as the program processes it, beside the JPEG decode of the same
// frame, which every frame pays anyway; and the stripe test of one row, on
// the rows of a synthesised box scan, as the mesh tool and the calibration
// take it.
//
// Run: bench/run.sh (or build with -DQUORVELLINTAX_BENCH=ON and run
// build/bench/profile_bench). Compare figures within one run only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "aids/jpeg_writer.h"
#include "aids/synth/render.h"
#include "image/jpeg.h"
#include "profile/laser_column.h"
#include "profile/laser_profile.h"
#include "profile/stripe.h"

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

// Rows of laser images of a 200-frame box scan at 640 x 480 (a few frames
// around the turn, through JPEG as the tools read them) in the search's
// layout, each with its laser column, and its levels as the calibration
// takes them (the laser image's luma less a share of the colour image's).
struct ScanRows {
  size_t width = 0;
  std::vector<unsigned char> pixels;
  std::vector<double> levels;
  std::vector<int> columns;
};

double luma(const unsigned char* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; }

const ScanRows& scanRows() {
  static const ScanRows rows = [] {
    const ScanGeometry geometry = scanGeometry(defaultScanSettings(), 640, 480, 200);
    const Shape shape = makeShape(ShapeKind::kBox, rowHeight(geometry, geometry.height / 2.0));
    const PictureOptions picture;
    ScanRows all;
    const std::string name = "/tmp/quorvellintax-bench-stripe.jpg";
    for (int frame = 0; frame < 200; frame += 25) {
      std::vector<unsigned char> laser, color;
      renderFrame(shape, geometry, picture, frame, &laser, &color);
      const int width = geometry.width, height = geometry.height;
      writeJpeg(name, width, height, 3, laser, picture.jpeg);
      JPEG image;
      image.load(name.c_str());
      all.width = static_cast<size_t>(width);
      for (int y = 0; y < height; ++y) {
        const unsigned char* rgb = image.getRow(y);
        const unsigned char* tint = &color[static_cast<size_t>(y) * all.width * 3];
        const size_t first = all.pixels.size();
        for (size_t x = 0; x < all.width; ++x) {
          all.pixels.insert(all.pixels.end(), rgb + 3 * x, rgb + 3 * x + 3);
          all.pixels.push_back(0xff);
          all.levels.push_back(luma(rgb + 3 * x) - 0.06 * luma(tint + 3 * x));
        }
        all.columns.push_back(laserColumn(&all.pixels[first], all.width));
      }
    }
    std::remove(name.c_str());
    return all;
  }();
  return rows;
}

// The pixels a row's stripe reads: those within the flanks' reach of its
// column, first .. last (inclusive).
void stripeReach(const ScanRows& rows, size_t r, size_t* first, size_t* last) {
  const size_t reach = STRIPE_WINDOW + STRIPE_FLANK;
  const size_t c = rows.columns[r] < 0 ? 0 : static_cast<size_t>(rows.columns[r]);
  *first = c > reach ? c - reach : 0;
  *last = std::min(c + reach, rows.width - 1);
}

// One row's stripe per iteration (the time is per row), the rows in turn,
// the pixels it reads first copied into a row buffer, as the tools take the
// stripe of a freshly decoded row in the cache.
template <typename Value, typename Find>
void stripeOfEveryRow(benchmark::State& state, const std::vector<Value>& values, size_t pixelValues,
                      Find find) {
  const ScanRows& rows = scanRows();
  const size_t rowValues = rows.width * pixelValues;
  std::vector<Value> row(rowValues);
  size_t next = 0;
  for (auto _ : state) {
    size_t first = 0, last = 0;
    stripeReach(rows, next, &first, &last);
    std::memcpy(&row[first * pixelValues], &values[next * rowValues + first * pixelValues],
                (last + 1 - first) * pixelValues * sizeof(Value));
    benchmark::DoNotOptimize(find(row.data(), rows.width, rows.columns[next]));
    benchmark::ClobberMemory();
    next = next + 1 < rows.columns.size() ? next + 1 : 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FindStripe(benchmark::State& state) {
  stripeOfEveryRow(state, scanRows().pixels, LASER_PIXEL_BYTES, findStripe);
}
BENCHMARK(BM_FindStripe);

void BM_FindStripeInLevels(benchmark::State& state) {
  stripeOfEveryRow(state, scanRows().levels, 1, findStripeInLevels);
}
BENCHMARK(BM_FindStripeInLevels);

// The copying alone, to subtract from the two above.
void BM_FindStripeRowCopyOnly(benchmark::State& state) {
  stripeOfEveryRow(state, scanRows().pixels, LASER_PIXEL_BYTES,
                   [](const unsigned char* row, size_t, int) { return row[0]; });
}
BENCHMARK(BM_FindStripeRowCopyOnly);

}  // namespace

BENCHMARK_MAIN();
