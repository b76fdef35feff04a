// The stripe's lit test by its bounds (stripeLit) against the whole test
// (findStripe's lit): rows made at each bound's edge (the contrast at the
// margin and at 8 noise units, a neighbour at 3 noise units, one flank or
// none, the row's ends, columns outside the row), random rows with levels
// near the thresholds, and the rows of synthesised laser images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "aids/synth/render.h"
#include "profile/laser_column.h"
#include "profile/stripe.h"

namespace {

// A decoded row whose pixels have the given channel sums (0 .. 765), each
// sum spread over red, green and blue.
std::vector<unsigned char> rowOfSums(const std::vector<int>& sums) {
  std::vector<unsigned char> row(sums.size() * LASER_PIXEL_BYTES, 0xff);
  for (size_t x = 0; x < sums.size(); ++x) {
    int rest = std::max(0, std::min(765, sums[x]));
    for (size_t ch = 0; ch < 3; ++ch) {
      const int share = std::min(255, rest);
      row[x * LASER_PIXEL_BYTES + ch] = static_cast<unsigned char>(share);
      rest -= share;
    }
  }
  return row;
}

// A row made to a plan: `left` and `right` levels beside the stripe (each
// flank alternates base - swing and base + swing, so its median is base and
// its deviations all swing), the peak at the column and its two neighbours.
struct RowPlan {
  const char* name;
  size_t width;
  int column;
  int leftBase, leftSwing, rightBase, rightSwing;
  int peak, leftNeighbour, rightNeighbour;
  bool lit;  // findStripe's answer, to show that the row stands at the edge meant
};

std::vector<int> plannedSums(const RowPlan& plan) {
  std::vector<int> sums(plan.width);
  for (size_t x = 0; x < plan.width; ++x) {
    const bool left = static_cast<int>(x) < plan.column;
    const int base = left ? plan.leftBase : plan.rightBase;
    const int swing = left ? plan.leftSwing : plan.rightSwing;
    sums[x] = base + (x % 2 == 0 ? -swing : swing);
  }
  const auto set = [&sums](int x, int level) {
    if (x >= 0 && static_cast<size_t>(x) < sums.size()) sums[static_cast<size_t>(x)] = level;
  };
  set(plan.column - 1, plan.leftNeighbour);
  set(plan.column + 1, plan.rightNeighbour);
  set(plan.column, plan.peak);
  return sums;
}

// MAD 5 gives noise 1.4826 x 5 = 7.413: 8 noise units 59.304, 3 noise units
// 22.239 above the background.
TEST(StripeLit, EqualsTheWholeTestAtEachBoundsEdge) {
  const RowPlan plans[] = {
      // name                                width col  left  sw right sw  peak  lN   rN  lit
      {"contrast at the margin", 640, 300, 30, 0, 30, 0, 75, 75, 30, true},
      {"contrast one below the margin", 640, 300, 30, 0, 30, 0, 74, 74, 74, false},
      {"contrast at 8 noise units, above", 640, 300, 100, 5, 100, 5, 160, 160, 160, true},
      {"contrast at 8 noise units, below", 640, 300, 100, 5, 100, 5, 159, 159, 159, false},
      {"neighbour at 3 noise units", 640, 300, 30, 0, 30, 0, 200, 33, 33, false},
      {"neighbour just above 3 noise units", 640, 300, 30, 0, 30, 0, 200, 33, 34, true},
      {"noisy neighbour at 22 levels", 640, 300, 100, 5, 100, 5, 300, 122, 122, false},
      {"noisy neighbour at 23 levels", 640, 300, 100, 5, 100, 5, 300, 123, 100, true},
      {"the brighter flank counts", 640, 300, 20, 0, 60, 0, 104, 104, 104, false},
      {"the brighter flank, at the margin", 640, 300, 20, 0, 60, 0, 105, 104, 104, true},
      {"flanks of different spreads", 640, 300, 50, 20, 80, 1, 400, 300, 300, true},
      {"lone hot pixel", 640, 300, 30, 2, 30, 2, 765, 30, 30, false},
      {"saturated stripe", 640, 300, 100, 3, 100, 3, 765, 765, 765, true},
      {"saturated background", 640, 300, 765, 0, 765, 0, 765, 765, 765, false},
      {"dark row", 640, 300, 0, 0, 0, 0, 0, 0, 0, false},
      {"column 0, right flank only", 640, 0, 30, 0, 30, 0, 100, 0, 100, true},
      {"column 0, no neighbour to support", 640, 0, 30, 0, 30, 0, 100, 0, 30, false},
      {"last column, left flank only", 640, 639, 30, 0, 30, 0, 100, 100, 0, true},
      {"column 8, right flank only", 640, 8, 200, 0, 30, 0, 100, 100, 100, true},
      {"column 9, both flanks", 640, 9, 200, 0, 30, 0, 100, 100, 100, false},
      {"column width - 9, left flank only", 640, 631, 30, 0, 200, 0, 100, 100, 100, true},
      {"column width - 10, both flanks", 640, 630, 30, 0, 200, 0, 100, 100, 100, false},
      {"short flank", 30, 20, 40, 4, 40, 4, 120, 120, 120, true},
      {"no flank, 17 pixels", 17, 8, 10, 0, 10, 0, 200, 200, 200, true},
      {"one flank pixel, 18 pixels", 18, 8, 10, 0, 10, 0, 200, 200, 200, true},
      {"column before the row", 640, -1, 30, 0, 30, 0, 200, 200, 200, false},
      {"column beyond the row", 640, 640, 30, 0, 30, 0, 200, 200, 200, false},
  };
  for (const RowPlan& plan : plans) {
    const std::vector<unsigned char> row = rowOfSums(plannedSums(plan));
    const bool whole = findStripe(row.data(), plan.width, plan.column).lit;
    EXPECT_EQ(whole, plan.lit) << plan.name;
    EXPECT_EQ(stripeLit(row.data(), plan.width, plan.column), whole) << plan.name;
  }
}

struct Random {
  uint64_t state;
  uint64_t next(uint64_t bound) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (state >> 33) % bound;
  }
  int between(int low, int high) {
    return low + static_cast<int>(next(static_cast<uint64_t>(high - low + 1)));
  }
};

// Rows 1 .. 18 pixels wide, at every column and one beyond each end, of
// random levels and of levels near a flat background's thresholds.
TEST(StripeLit, EqualsTheWholeTestOnNarrowRows) {
  Random random{2024};
  for (int trial = 0; trial < 4000; ++trial) {
    const size_t width = 1 + static_cast<size_t>(trial) % 18;
    const int base = random.between(0, 700), swing = random.between(0, trial % 3 == 0 ? 0 : 30);
    std::vector<int> sums(width);
    for (int& s : sums) s = base + random.between(-swing, swing);
    const size_t c = random.next(width);
    sums[c] += random.between(40, 110);
    if (c > 0) sums[c - 1] += random.between(0, 60);
    for (int column = -1; column <= static_cast<int>(width); ++column) {
      const std::vector<unsigned char> row = rowOfSums(sums);
      ASSERT_EQ(stripeLit(row.data(), width, column), findStripe(row.data(), width, column).lit)
          << "trial " << trial << ", width " << width << ", column " << column;
    }
  }
}

// Wide rows: flanks of several noises and backgrounds, the peak and its
// neighbours at random near the margin, the 8 noise units and the 3 noise
// units, at any column (near the ends too) and at the laser's column.
TEST(StripeLit, EqualsTheWholeTestOnRandomRows) {
  Random random{99};
  const int swings[] = {0, 1, 2, 5, 12, 40};
  size_t lit = 0, rows = 0;
  for (int trial = 0; trial < 30000; ++trial) {
    const size_t width = trial % 4 == 0 ? 640 : 19 + random.next(100);
    const int swing = swings[random.next(6)];
    const int leftBase = random.between(0, 400);
    const int rightBase = trial % 3 == 0 ? leftBase : random.between(0, 400);
    const size_t c = trial % 5 == 0 ? random.next(12) : random.next(width);
    std::vector<int> sums(width);
    for (size_t x = 0; x < width; ++x) {
      sums[x] = (x < c ? leftBase : rightBase) + random.between(-swing, swing);
    }
    const int background = std::max(leftBase, rightBase);
    const int noise = std::max(1, swing * 3 / 4);
    const int rise[] = {45, 8 * noise, 3 * noise};
    sums[c] = background + rise[random.next(2)] + random.between(-6, 6);
    if (c > 0) sums[c - 1] = background + rise[random.next(3)] + random.between(-4, 4);
    if (c + 1 < width) sums[c + 1] = background + rise[random.next(3)] + random.between(-4, 4);
    const std::vector<unsigned char> row = rowOfSums(sums);
    const int columns[] = {static_cast<int>(c), laserColumn(row.data(), width)};
    for (const int column : columns) {
      const bool whole = findStripe(row.data(), width, column).lit;
      ASSERT_EQ(stripeLit(row.data(), width, column), whole)
          << "trial " << trial << ", width " << width << ", column " << column;
      lit += whole;
      ++rows;
    }
  }
  // Both answers come up often enough to have been tested.
  EXPECT_GT(lit, rows / 10);
  EXPECT_LT(lit, rows - rows / 10);
}

// Every row of synthesised laser images of the box and the vase, with and
// without a back wall.
TEST(StripeLit, EqualsTheWholeTestOnSynthesisedFrames) {
  size_t lit = 0, rows = 0;
  for (const ShapeKind kind : {ShapeKind::kBox, ShapeKind::kVase}) {
    const ScanGeometry geometry = scanGeometry(defaultScanSettings(), 320, 240, 200);
    const Shape shape = makeShape(kind, rowHeight(geometry, geometry.height / 2.0));
    for (const double wall : {0.0, 1.5}) {
      PictureOptions picture;
      picture.wallDistance = wall;
      for (int frame = 0; frame < 200; frame += 40) {
        std::vector<unsigned char> laser, color;
        renderFrame(shape, geometry, picture, frame, &laser, &color);
        const size_t width = static_cast<size_t>(geometry.width);
        std::vector<unsigned char> row(width * LASER_PIXEL_BYTES, 0xff);
        for (size_t y = 0; y < static_cast<size_t>(geometry.height); ++y) {
          for (size_t x = 0; x < width; ++x) {
            std::copy_n(&laser[(y * width + x) * 3], 3, &row[x * LASER_PIXEL_BYTES]);
          }
          const int column = laserColumn(row.data(), width);
          const bool whole = findStripe(row.data(), width, column).lit;
          ASSERT_EQ(stripeLit(row.data(), width, column), whole)
              << "frame " << frame << ", row " << y << ", column " << column;
          lit += whole;
          ++rows;
        }
      }
    }
  }
  EXPECT_GT(lit, 0u);
  EXPECT_LT(lit, rows);
}

}  // namespace
