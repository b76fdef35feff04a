// The stripe's lit test by its bounds (stripeLit) against the whole test
// (findStripe's lit): rows made at each bound's edge (the contrast at the
// margin and at 8 noise units, a neighbour at 3 noise units, one flank or
// none, the row's ends, columns outside the row), random rows with levels
// near the thresholds, and the rows of synthesised laser images; and the
// frame path's stripes with bare dark rows against the whole ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "aids/synth/render.h"
#include "profile/laser_column.h"
#include "profile/laser_profile.h"
#include "profile/stripe.h"
#include "tests/test_support.h"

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

bool sameStripe(const StripeRow& a, const StripeRow& b) {
  return a.lit == b.lit && a.column == b.column && a.pixels == b.pixels &&
         std::memcmp(&a.centre, &b.centre, sizeof a.centre) == 0 &&
         std::memcmp(&a.peak, &b.peak, sizeof a.peak) == 0 &&
         std::memcmp(&a.background, &b.background, sizeof a.background) == 0 &&
         std::memcmp(&a.noise, &b.noise, sizeof a.noise) == 0 &&
         std::memcmp(&a.contrast, &b.contrast, sizeof a.contrast) == 0;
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
      const StripeRow whole = findStripe(row.data(), width, column);
      ASSERT_EQ(stripeLit(row.data(), width, column), whole.lit)
          << "trial " << trial << ", width " << width << ", column " << column;
      // The lit test alone as a stripe: lit and column, the rest untouched.
      StripeRow alone;
      alone.lit = whole.lit;
      alone.column = whole.column;
      ASSERT_TRUE(sameStripe(litStripe(row.data(), width, column), alone))
          << "trial " << trial << ", width " << width << ", column " << column;
    }
  }
}

// Wide rows: flanks of several noises and backgrounds, odd pixels, the peak and its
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
    // Now and then a few pixels far off the rest, which the trimmed ranges
    // leave out.
    for (uint64_t odd = random.next(4); trial % 2 == 0 && odd > 0; --odd) {
      sums[random.next(width)] = random.between(0, 765);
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

// Synthesised frames of the box (walls that end, rows lit and dark in runs
// and alone) at several point skips: with bare dark rows, each lit row and
// each row beside one has its whole stripe, every other row is dark with
// its column alone, and the points are the same.
TEST(StripeLit, FrameStripesWithBareDarkRows) {
  TempDir dir;
  const ScanGeometry geometry = scanGeometry(defaultScanSettings(), 160, 120, 200);
  const Shape shape = makeShape(ShapeKind::kBox, rowHeight(geometry, geometry.height / 2.0));
  PictureOptions picture;
  size_t whole = 0, bare = 0;
  for (int frame = 0; frame < 200; frame += 20) {
    std::vector<unsigned char> laser, color;
    renderFrame(shape, geometry, picture, frame, &laser, &color);
    // Every fifth row of some frames black: dark rows alone between lit ones.
    if (frame % 40 == 0) {
      for (size_t y = 0; y < static_cast<size_t>(geometry.height); y += 5) {
        std::fill_n(&laser[y * static_cast<size_t>(geometry.width) * 3],
                    static_cast<size_t>(geometry.width) * 3, 0);
      }
    }
    const std::string laserName = dir.file("l.jpg"), colorName = dir.file("c.jpg");
    writeFrame(laserName, geometry.width, geometry.height, laser);
    writeFrame(colorName, geometry.width, geometry.height, color);
    for (const int skip : {1, 2, 3}) {
      ScanSettings settings = defaultScanSettings();
      settings.POINT_SKIP = skip;
      ProfileRequest all, lit;
      all.stripes = lit.stripes = true;
      lit.bareDarkRows = true;
      const FrameProfile want = processRawFrame(laserName.c_str(), colorName.c_str(), frame, 200,
                                                settings, readFrameFile, all);
      const FrameProfile got = processRawFrame(laserName.c_str(), colorName.c_str(), frame, 200,
                                               settings, readFrameFile, lit);
      ASSERT_EQ(got.points.size(), want.points.size());
      ASSERT_EQ(got.stripes.size(), want.stripes.size());
      ASSERT_EQ(std::memcmp(got.points.data(), want.points.data(),
                            want.points.size() * sizeof(ProfilePoint)),
                0);
      const size_t rows = want.stripes.size();
      for (size_t r = 0; r < rows; ++r) {
        const bool besideLit =
            (r > 0 && want.stripes[r - 1].lit) || (r + 1 < rows && want.stripes[r + 1].lit);
        StripeRow dark;
        dark.column = want.stripes[r].column;
        const StripeRow& expected = want.stripes[r].lit || besideLit ? want.stripes[r] : dark;
        ASSERT_TRUE(sameStripe(got.stripes[r], expected))
            << "frame " << frame << ", skip " << skip << ", row " << r;
        (want.stripes[r].lit || besideLit ? whole : bare) += 1;
      }
    }
  }
  EXPECT_GT(whole, 0u);
  EXPECT_GT(bare, 0u);
}

}  // namespace
