// The stripe's lit test by its bounds (stripeLit) against the whole test
// (findStripe), per row: on dark rows (ambient light and noise), on lit rows
// (a stripe on them), and on the rows of synthesised laser images of the box,
// as the calibration and the mesh tool meet them.
//
// Run: build with -DQUORVELLINTAX_BENCH=ON and run build/bench/stripe_lit_bench.
// Compare figures within one run only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "aids/synth/render.h"
#include "profile/laser_column.h"
#include "profile/stripe.h"

namespace {

constexpr size_t kWidth = 640;
constexpr size_t kRows = 256;  // different rows, so that no branch pattern repeats

// Rows of kWidth pixels, one after another, each with its laser column.
struct Rows {
  std::vector<unsigned char> pixels;
  std::vector<int> columns;
  size_t width = kWidth;
  size_t count() const { return columns.size(); }
  const unsigned char* row(size_t r) const { return &pixels[r * width * LASER_PIXEL_BYTES]; }
};

// Ambient light with noise of up to 8 levels a channel, and with `peak` > 0
// a Gaussian stripe (red `peak`, green and blue a third of it) wandering
// across the rows.
Rows madeRows(double peak) {
  Rows rows;
  rows.pixels.resize(kRows * kWidth * LASER_PIXEL_BYTES, 0xff);
  uint32_t state = 4711;
  for (size_t r = 0; r < kRows; ++r) {
    const double centre = kWidth / 2 + 250 * std::sin(static_cast<double>(r) / 20);
    for (size_t x = 0; x < kWidth; ++x) {
      const double d = (static_cast<double>(x) - centre) / 1.5;
      const double glow = peak * std::exp(-d * d / 2);
      for (size_t ch = 0; ch < 3; ++ch) {
        state = state * 1664525u + 1013904223u;
        const double v = 20 + (state >> 29) + (ch == 0 ? glow : glow / 3);
        rows.pixels[(r * kWidth + x) * LASER_PIXEL_BYTES + ch] =
            static_cast<unsigned char>(std::min(v, 255.0));
      }
    }
    rows.columns.push_back(laserColumn(rows.row(r), kWidth));
  }
  return rows;
}

// Every row of a few laser images of the synthesiser's box scan.
Rows boxRows() {
  const ScanGeometry geometry = scanGeometry(defaultScanSettings(), 640, 480, 200);
  const Shape shape = makeShape(ShapeKind::kBox, rowHeight(geometry, geometry.height / 2.0));
  Rows rows;
  rows.width = static_cast<size_t>(geometry.width);
  for (int frame = 0; frame < 200; frame += 50) {
    std::vector<unsigned char> laser, color;
    renderFrame(shape, geometry, PictureOptions{}, frame, &laser, &color);
    for (size_t y = 0; y < static_cast<size_t>(geometry.height); ++y) {
      const size_t first = rows.pixels.size();
      for (size_t x = 0; x < rows.width; ++x) {
        const unsigned char* rgb = &laser[(y * rows.width + x) * 3];
        rows.pixels.insert(rows.pixels.end(), rgb, rgb + 3);
        rows.pixels.push_back(0xff);
      }
      rows.columns.push_back(laserColumn(&rows.pixels[first], rows.width));
    }
  }
  return rows;
}

const Rows& darkRows() {
  static const Rows rows = madeRows(0);
  return rows;
}

const Rows& litRows() {
  static const Rows rows = madeRows(600);
  return rows;
}

const Rows& scanRows() {
  static const Rows rows = boxRows();
  return rows;
}

// One row's test per iteration (the time is per row), the rows in turn.
template <typename Test>
void everyRow(benchmark::State& state, const Rows& rows, Test test) {
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(test(rows.row(next), rows.width, rows.columns[next]));
    next = next + 1 < rows.count() ? next + 1 : 0;
  }
  state.SetItemsProcessed(state.iterations());
}

bool wholeTest(const unsigned char* row, size_t width, int column) {
  return findStripe(row, width, column).lit;
}

void BM_DarkRowFindStripe(benchmark::State& state) { everyRow(state, darkRows(), wholeTest); }
BENCHMARK(BM_DarkRowFindStripe);
void BM_DarkRowStripeLit(benchmark::State& state) { everyRow(state, darkRows(), stripeLit); }
BENCHMARK(BM_DarkRowStripeLit);
void BM_LitRowFindStripe(benchmark::State& state) { everyRow(state, litRows(), wholeTest); }
BENCHMARK(BM_LitRowFindStripe);
void BM_LitRowStripeLit(benchmark::State& state) { everyRow(state, litRows(), stripeLit); }
BENCHMARK(BM_LitRowStripeLit);
void BM_BoxRowFindStripe(benchmark::State& state) { everyRow(state, scanRows(), wholeTest); }
BENCHMARK(BM_BoxRowFindStripe);
void BM_BoxRowStripeLit(benchmark::State& state) { everyRow(state, scanRows(), stripeLit); }
BENCHMARK(BM_BoxRowStripeLit);

}  // namespace

BENCHMARK_MAIN();
