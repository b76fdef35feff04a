// The stripe of a row: the lit decision and the centre on hand-made rows
// (dark, noise, ambient light, stripes of several widths, saturated, at the
// edges, a hot pixel), the same rows given as levels, the flanks' medians
// and the whole stripe against their sort-based definitions on random rows,
// the frame path that hands the stripes out, and the model at fractional
// columns.
#include "profile/stripe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "profile/column_point.h"
#include "profile/laser_column.h"
#include "profile/laser_profile.h"
#include "profile/level_median.h"
#include "tests/test_support.h"

namespace {

constexpr double kFwhmPerSigma = 2.3548200450309493;

// A row: ambient light (a ramp from `left` to `right` per channel, plus
// `step` from column stepAt on), triangular noise below `noise` levels, a
// Gaussian stripe (red `peak`, green and blue a quarter, clipped at 255) and
// a hot pixel.
struct RowCase {
  const char* name;
  size_t width;
  double left, right, step;
  size_t stepAt;
  double noise;
  double centre, fwhm, peak;  // peak 0: no stripe
  int hotPixel;               // -1: none
  bool lit;
  double tolerance;  // of the centre, pixels
};

std::vector<unsigned char> makeRow(const RowCase& c) {
  std::vector<unsigned char> row(c.width * LASER_PIXEL_BYTES, 0x5a);
  uint32_t state = 12345;
  const double sigma = c.fwhm / kFwhmPerSigma;
  for (size_t x = 0; x < c.width; ++x) {
    const double t = c.width > 1 ? static_cast<double>(x) / static_cast<double>(c.width - 1) : 0;
    const double ambient = c.left + (c.right - c.left) * t + (x >= c.stepAt ? c.step : 0);
    const double d = c.peak > 0 ? (static_cast<double>(x) - c.centre) / sigma : 100;
    const double glow = c.peak * std::exp(-d * d / 2);
    for (int ch = 0; ch < 3; ++ch) {
      state = state * 1664525u + 1013904223u;
      const double u1 = static_cast<double>(state >> 22) / 1024;
      state = state * 1664525u + 1013904223u;
      const double u2 = static_cast<double>(state >> 22) / 1024;
      const double v = ambient + (ch == 0 ? glow : glow / 4) + (u1 + u2 - 1) * c.noise;
      row[x * LASER_PIXEL_BYTES + ch] =
          static_cast<unsigned char>(std::min(255.0, std::max(0.0, v)) + 0.5);
    }
    if (static_cast<int>(x) == c.hotPixel) {
      std::fill_n(&row[x * LASER_PIXEL_BYTES], 3, static_cast<unsigned char>(255));
    }
  }
  return row;
}

}  // namespace

TEST(Stripe, LitDecisionAndCentreOnHandMadeRows) {
  const size_t none = 1u << 30;
  const RowCase cases[] = {
      // name                  width left right step  at   noise centre fwhm peak hot  lit   tol
      {"dark row", 640, 0, 0, 0, none, 0, 0, 0, 0, -1, false, 0},
      {"noise, no laser", 640, 12, 12, 0, none, 3, 0, 0, 0, -1, false, 0},
      {"strong noise, no laser", 640, 40, 40, 0, none, 12, 0, 0, 0, -1, false, 0},
      {"ambient gradient, no laser", 640, 5, 140, 0, none, 3, 0, 0, 0, -1, false, 0},
      {"ambient step, no laser", 640, 8, 8, 60, 321, 3, 0, 0, 0, -1, false, 0},
      {"hot pixel", 640, 12, 12, 0, none, 3, 0, 0, 0, 417, false, 0},
      {"all 255", 64, 255, 255, 0, none, 0, 0, 0, 0, -1, false, 0},
      {"one pixel wide row", 1, 200, 200, 0, none, 0, 0, 0, 0, -1, false, 0},
      {"1 px stripe", 640, 12, 12, 0, none, 3, 100.3, 1, 200, -1, true, 0.2},
      {"2 px stripe", 640, 12, 12, 0, none, 3, 200.6, 2, 200, -1, true, 0.06},
      {"4 px stripe on a gradient", 640, 5, 140, 0, none, 3, 300.25, 4, 200, -1, true, 0.06},
      {"weak stripe in noise", 640, 12, 12, 0, none, 3, 222.5, 2.35, 60, -1, true, 0.15},
      {"saturated 3 px stripe", 640, 12, 12, 0, none, 3, 150.5, 3, 1500, -1, true, 0.06},
      {"saturated 1 px stripe", 640, 12, 12, 0, none, 3, 150.4, 1, 1500, -1, true, 0.2},
      // A change of ambient light under the stripe pulls the centre towards the brighter side.
      {"stripe on an ambient step", 640, 8, 8, 15, 320, 3, 320.2, 2.35, 200, -1, true, 0.15},
      {"saturated stripe, hot pixel right", 640, 12, 12, 0, none, 3, 480.7, 2.35, 1500, 600, true,
       0.06},
      {"stripe at the left edge", 640, 12, 12, 0, none, 3, 0, 2.35, 200, -1, true, 0.5},
      {"stripe at the right edge", 640, 12, 12, 0, none, 3, 639, 2.35, 200, -1, true, 0.5},
      {"stripe in a narrow row", 12, 12, 12, 0, none, 3, 5.5, 2.35, 200, -1, true, 0.1},
  };
  for (const RowCase& c : cases) {
    const std::vector<unsigned char> row = makeRow(c);
    const int column = laserColumn(row.data(), c.width);
    const StripeRow s = findStripe(row.data(), c.width, column);
    EXPECT_EQ(s.lit, c.lit) << c.name << ": contrast " << s.contrast << ", background "
                            << s.background << ", noise " << s.noise;
    EXPECT_EQ(s.column, column) << c.name;
    EXPECT_LE(s.background, s.peak) << c.name;
    if (column < 0) {
      EXPECT_EQ(s.centre, -1) << c.name;
    }
    if (c.lit) {
      EXPECT_NEAR(s.centre, c.centre, c.tolerance) << c.name;
      EXPECT_GE(s.pixels, 2) << c.name;
    }
    // The same row given as its channel sums: the very same stripe.
    std::vector<double> levels(c.width);
    for (size_t x = 0; x < c.width; ++x) {
      const unsigned char* p = &row[x * LASER_PIXEL_BYTES];
      levels[x] = p[0] + p[1] + p[2];
    }
    const StripeRow fromLevels = findStripeInLevels(levels.data(), c.width, column);
    EXPECT_EQ(fromLevels.lit, s.lit) << c.name;
    EXPECT_EQ(fromLevels.column, s.column) << c.name;
    EXPECT_EQ(fromLevels.centre, s.centre) << c.name;
    EXPECT_EQ(fromLevels.contrast, s.contrast) << c.name;
    EXPECT_EQ(fromLevels.noise, s.noise) << c.name;
    EXPECT_EQ(fromLevels.pixels, s.pixels) << c.name;
  }
}

// The background and noise as findStripe defines them, each median taken
// from the fully sorted values: the reference for the selection it uses.
struct SortedLevel {
  double background, noise;
};

double sortedMedian(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return (values[(values.size() - 1) / 2] + values[values.size() / 2]) / 2;
}

SortedLevel sortedLevel(const std::vector<double>& levels, size_t column) {
  const size_t width = levels.size();
  const size_t gap = STRIPE_WINDOW + 1, reach = STRIPE_WINDOW + STRIPE_FLANK;
  std::vector<std::vector<double>> flanks;
  if (column >= gap) {
    flanks.emplace_back(levels.begin() + static_cast<long>(column >= reach ? column - reach : 0),
                        levels.begin() + static_cast<long>(column - gap + 1));
  }
  if (width - 1 - column >= gap) {
    flanks.emplace_back(
        levels.begin() + static_cast<long>(column + gap),
        levels.begin() + static_cast<long>(std::min(column + reach, width - 1) + 1));
  }
  if (flanks.empty()) flanks.push_back(levels);
  std::vector<double> deviations;
  double background = 0;
  for (size_t f = 0; f < flanks.size(); ++f) {
    const double level = sortedMedian(flanks[f]);
    for (const double v : flanks[f]) deviations.push_back(std::fabs(v - level));
    background = f == 0 ? level : std::max(background, level);
  }
  return {background, std::max(1.4826 * sortedMedian(deviations), STRIPE_MIN_NOISE)};
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Random rows of every width class (no flank, one, both), columns anywhere,
// and values with many ties, of small and huge magnitude: the background and
// noise are bit for bit those of the sorted flanks, for channel sums and for
// levels alike.
TEST(Stripe, BackgroundIsThatOfTheSortedFlanks) {
  uint64_t state = 0x9e3779b97f4a7c15u;
  const auto next = [&state](uint64_t bound) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (state >> 33) % bound;
  };
  const double scales[] = {1, 0.1, 1e-300, 1e300};
  for (int trial = 0; trial < 20000; ++trial) {
    const size_t width = trial % 10 == 0 ? 640 : 1 + next(90);
    const size_t column = next(width);
    const uint64_t alphabet = 1 + next(trial % 3 == 0 ? 4 : 256);  // few values: many ties
    std::vector<unsigned char> row(width * LASER_PIXEL_BYTES, 0);
    std::vector<double> sums(width), levels(width);
    const double scale = scales[next(4)];
    for (size_t x = 0; x < width; ++x) {
      for (int ch = 0; ch < 3; ++ch) {
        row[x * LASER_PIXEL_BYTES + ch] =
            static_cast<unsigned char>(next(alphabet) * 255 / alphabet);
      }
      const unsigned char* p = &row[x * LASER_PIXEL_BYTES];
      sums[x] = p[0] + p[1] + p[2];
      levels[x] = (static_cast<double>(next(alphabet)) - static_cast<double>(alphabet) / 3) * scale;
    }
    const int c = static_cast<int>(column);
    const StripeRow fromBytes = findStripe(row.data(), width, c);
    const SortedLevel bytesWanted = sortedLevel(sums, column);
    ASSERT_TRUE(sameBits(fromBytes.background, bytesWanted.background) &&
                sameBits(fromBytes.noise, bytesWanted.noise))
        << "trial " << trial << ", width " << width << ", column " << column << ": background "
        << fromBytes.background << " for " << bytesWanted.background << ", noise "
        << fromBytes.noise << " for " << bytesWanted.noise;
    const StripeRow fromLevels = findStripeInLevels(levels.data(), width, c);
    const SortedLevel levelsWanted = sortedLevel(levels, column);
    ASSERT_TRUE(sameBits(fromLevels.background, levelsWanted.background) &&
                sameBits(fromLevels.noise, levelsWanted.noise))
        << "trial " << trial << ", width " << width << ", column " << column << ", scale " << scale
        << ": background " << fromLevels.background << " for " << levelsWanted.background
        << ", noise " << fromLevels.noise << " for " << levelsWanted.noise;
  }
}

// A fixed pseudo-random sequence: next(bound) is 0 .. bound - 1.
struct Random {
  uint64_t state;
  uint64_t next(uint64_t bound) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (state >> 33) % bound;
  }
};

// The flanks' medians and their median absolute deviation as their
// definition reads: each flank's levels sorted, its median the mean of the
// middle two, and the mean of the middle two of all the flanks' deviations
// sorted.
FlankMedians sortedFlankMedians(const std::vector<double> flanks[2]) {
  FlankMedians m;
  std::vector<double> deviations;
  for (int f = 0; f < 2; ++f) {
    if (flanks[f].empty()) continue;
    m.median[f] = sortedMedian(flanks[f]);
    for (const double v : flanks[f]) deviations.push_back(std::fabs(v - m.median[f]));
  }
  m.deviation = sortedMedian(deviations);
  return m;
}

// Flanks of every count from 0 to 16 (not both empty), of a few values (many
// ties), of whole numbers and halves up to a channel sum's largest, and of
// doubles of any sign and size: each median bit for bit the sorted one's.
TEST(FlankMedians, AreThoseOfTheSortedFlanks) {
  Random random{12345};
  const double scales[] = {1, 0.5, 1e-3, 1e-300, 1e300, -7.25};
  for (int trial = 0; trial < 40000; ++trial) {
    std::vector<double> flanks[2];
    const size_t count[2] = {static_cast<size_t>(random.next(LEVEL_FLANK_COUNT + 1)),
                             static_cast<size_t>(random.next(LEVEL_FLANK_COUNT + 1))};
    if (count[0] + count[1] == 0) continue;
    const uint64_t alphabet = 1 + random.next(trial % 3 == 0 ? 3 : 766);
    const double scale = scales[random.next(6)];
    const double offset = trial % 4 == 0 ? -static_cast<double>(alphabet) / 3 : 0;
    for (int f = 0; f < 2; ++f) {
      for (size_t i = 0; i < count[f]; ++i) {
        flanks[f].push_back((static_cast<double>(random.next(alphabet)) + offset) * scale);
      }
    }
    const double* const levels[2] = {flanks[0].data(), flanks[1].data()};
    const FlankMedians got = flankMedians(levels, count);
    const FlankMedians want = sortedFlankMedians(flanks);
    for (int f = 0; f < 2; ++f) {
      ASSERT_TRUE(sameBits(got.median[f], want.median[f]))
          << "trial " << trial << ", flank " << f << " of " << count[f] << ": " << got.median[f]
          << " for " << want.median[f];
    }
    ASSERT_TRUE(sameBits(got.deviation, want.deviation))
        << "trial " << trial << ", counts " << count[0] << " and " << count[1] << ": "
        << got.deviation << " for " << want.deviation;
  }
}

// Every flank of 16 zeros and ones, beside flanks of 16, 5 and no ones: the
// sorting takes every one of them apart.
TEST(FlankMedians, EveryFlankOfZerosAndOnes) {
  const std::vector<double> others[] = {std::vector<double>(16, 1), {0, 1, 1, 0, 1}, {}};
  for (uint32_t bits = 0; bits < (1u << LEVEL_FLANK_COUNT); ++bits) {
    std::vector<double> flanks[2];
    for (size_t i = 0; i < LEVEL_FLANK_COUNT; ++i) flanks[0].push_back((bits >> i) & 1);
    flanks[1] = others[bits % 3];
    const double* const levels[2] = {flanks[0].data(), flanks[1].data()};
    const size_t count[2] = {flanks[0].size(), flanks[1].size()};
    const FlankMedians got = flankMedians(levels, count);
    const FlankMedians want = sortedFlankMedians(flanks);
    ASSERT_TRUE(sameBits(got.median[0], want.median[0]) &&
                sameBits(got.median[1], want.median[1]) && sameBits(got.deviation, want.deviation))
        << "bits " << bits;
  }
}

// The whole stripe as its definition reads (stripe.h), the background and
// noise from the sorted flanks.
StripeRow definedStripe(const std::vector<double>& levels, int column) {
  StripeRow s;
  const size_t width = levels.size();
  if (column < 0 || static_cast<size_t>(column) >= width) return s;
  const size_t c = static_cast<size_t>(column);
  s.column = column;
  s.peak = levels[c];
  const SortedLevel flanks = sortedLevel(levels, c);
  s.background = flanks.background;
  s.noise = flanks.noise;
  s.contrast = s.peak - s.background;
  const double noiseThreshold = STRIPE_PIXEL_NOISE * s.noise;
  const double threshold = std::max(noiseThreshold, STRIPE_CUT * s.contrast);
  double weight = std::max(s.contrast - threshold, 0.0);
  double moment = weight * static_cast<double>(c);
  s.pixels = 1;
  for (const int direction : {-1, 1}) {
    for (int step = 1; step <= STRIPE_WINDOW; ++step) {
      const long x = static_cast<long>(c) + direction * step;
      if (x < 0 || x >= static_cast<long>(width)) break;
      const double height = levels[static_cast<size_t>(x)] - s.background;
      if (!(height > threshold)) break;
      weight += height - threshold;
      moment += (height - threshold) * static_cast<double>(x);
      ++s.pixels;
    }
  }
  s.centre = weight > 0 ? moment / weight : static_cast<double>(c);
  const double left = c > 0 ? levels[c - 1] : 0, right = c + 1 < width ? levels[c + 1] : 0;
  const bool supported =
      left - s.background > noiseThreshold || right - s.background > noiseThreshold;
  s.lit = supported && s.contrast >= std::max(STRIPE_LIT_NOISE * s.noise, STRIPE_LIT_MARGIN);
  return s;
}

::testing::AssertionResult sameStripe(const StripeRow& got, const StripeRow& want) {
  if (got.lit == want.lit && got.column == want.column && got.pixels == want.pixels &&
      sameBits(got.centre, want.centre) && sameBits(got.peak, want.peak) &&
      sameBits(got.background, want.background) && sameBits(got.noise, want.noise) &&
      sameBits(got.contrast, want.contrast)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "lit " << got.lit << " for " << want.lit << ", column " << got.column << " for "
         << want.column << ", pixels " << got.pixels << " for " << want.pixels << ", centre "
         << got.centre << " for " << want.centre << ", background " << got.background << " for "
         << want.background << ", noise " << got.noise << " for " << want.noise;
}

// The kinds of rows of the whole-stripe test.
enum class RowKind { kNoise, kFewValues, kFlat, kSaturated, kStripe, kCount };

// A row of `width` pixels of one kind, drawn from random.
std::vector<unsigned char> randomRow(RowKind kind, size_t width, Random* random) {
  std::vector<unsigned char> row(width * LASER_PIXEL_BYTES, 0x5a);
  const uint64_t alphabet = kind == RowKind::kFewValues ? 1 + random->next(3) : 256;
  const unsigned char flat = static_cast<unsigned char>(random->next(256));
  const double centre = static_cast<double>(random->next(width * 4)) / 4;
  const double peak = static_cast<double>(random->next(1200)), ambient = 5 + random->next(40);
  for (size_t x = 0; x < width; ++x) {
    for (size_t ch = 0; ch < 3; ++ch) {
      unsigned char& value = row[x * LASER_PIXEL_BYTES + ch];
      const double d = static_cast<double>(x) - centre;
      switch (kind) {
        case RowKind::kFlat:
          value = flat;
          break;
        case RowKind::kSaturated:
          value = random->next(8) == 0 ? 254 : 255;
          break;
        case RowKind::kStripe: {
          const double glow = peak * std::exp(-d * d / 2) / (ch == 0 ? 1 : 4);
          const double v = ambient + glow + static_cast<double>(random->next(7));
          value = static_cast<unsigned char>(std::min(v, 255.0));
          break;
        }
        default:
          value = static_cast<unsigned char>(random->next(alphabet) * 255 / alphabet);
          break;
      }
    }
  }
  return row;
}

// Rows of every kind (noise, few values, flat, saturated, a stripe) and
// width, short ones at every column (the row's ends, and beyond them), long
// ones at the laser's column and at random: every field of the stripe bit
// for bit as defined, from the bytes and from their channel sums; and rows
// of levels of any size.
TEST(Stripe, WholeStripeIsAsDefined) {
  Random random{777};
  for (int trial = 0; trial < 12000; ++trial) {
    const RowKind kind = static_cast<RowKind>(trial % static_cast<int>(RowKind::kCount));
    const size_t width = trial < 2000     ? 1 + trial / 5 % 40
                         : trial % 7 == 0 ? 640
                                          : 1 + random.next(120);
    const std::vector<unsigned char> row = randomRow(kind, width, &random);
    std::vector<double> sums(width);
    for (size_t x = 0; x < width; ++x) {
      const unsigned char* p = &row[x * LASER_PIXEL_BYTES];
      sums[x] = p[0] + p[1] + p[2];
    }
    std::vector<int> columns = {laserColumn(row.data(), width),
                                static_cast<int>(random.next(width))};
    if (width <= 40) {
      for (int c = -1; c <= static_cast<int>(width); ++c) columns.push_back(c);
    }
    for (const int column : columns) {
      const StripeRow want = definedStripe(sums, column);
      ASSERT_TRUE(sameStripe(findStripe(row.data(), width, column), want))
          << "trial " << trial << ", width " << width << ", column " << column;
      ASSERT_TRUE(sameStripe(findStripeInLevels(sums.data(), width, column), want))
          << "trial " << trial << ", width " << width << ", column " << column;
    }
    std::vector<double> levels(width);
    const double scale = trial % 3 == 0 ? 1e-3 : trial % 3 == 1 ? 0.37 : 1e5;
    for (double& level : levels) {
      level = (static_cast<double>(random.next(2000)) - 500) * scale;
    }
    const int column = static_cast<int>(random.next(width));
    ASSERT_TRUE(
        sameStripe(findStripeInLevels(levels.data(), width, column), definedStripe(levels, column)))
        << "trial " << trial << ", width " << width << ", column " << column;
  }
}

// Columns that are not in the row give an unlit row without reading it.
TEST(Stripe, ColumnOutsideTheRowIsUnlit) {
  const std::vector<unsigned char> row(4 * LASER_PIXEL_BYTES, 255);
  for (const int column : {-1, 4, 1000}) {
    const StripeRow s = findStripe(row.data(), 4, column);
    EXPECT_FALSE(s.lit) << column;
    EXPECT_EQ(s.centre, -1) << column;
    EXPECT_EQ(s.column, -1) << column;
  }
  EXPECT_FALSE(findStripe(nullptr, 0, -1).lit);
}

// The frame path hands the stripes out only when asked, one per examined
// row, and the points stay as they are.
TEST(Stripe, FrameProfileHasStripesOnlyWhenAsked) {
  TempDir dir;
  const std::vector<int> columns = {3, -1, 20, 31, 0, 17};
  // Stripes three pixels wide: half as bright beside the centre column.
  std::vector<unsigned char> stripes = stripeRaster(32, columns);
  for (size_t r = 0; r < columns.size(); ++r) {
    for (const int x : {columns[r] - 1, columns[r] + 1}) {
      if (columns[r] >= 0 && x >= 0 && x < 32) {
        std::fill_n(&stripes[(r * 32 + static_cast<size_t>(x)) * 3], 3, 128);
      }
    }
  }
  writeFrame(dir.file("l.jpg"), 32, 6, stripes, 3, {100, 444});
  writeFrame(dir.file("c.jpg"), 32, 6, solidRaster(32, 6, 90, 60, 30));
  const ScanSettings settings = defaultScanSettings();
  const std::string laser = dir.file("l.jpg"), color = dir.file("c.jpg");
  const FrameProfile plain = processRawFrame(laser.c_str(), color.c_str(), 1, 8, settings);
  const FrameProfile asked =
      processRawFrame(laser.c_str(), color.c_str(), 1, 8, settings, readFrameFile, {true});
  EXPECT_TRUE(plain.stripes.empty());
  ASSERT_EQ(asked.stripes.size(), columns.size());
  ASSERT_EQ(asked.points.size(), plain.points.size());
  for (size_t r = 0; r < columns.size(); ++r) {
    EXPECT_EQ(std::memcmp(&asked.points[r], &plain.points[r], sizeof(ProfilePoint)), 0) << r;
    EXPECT_EQ(asked.stripes[r].lit, columns[r] >= 0) << r;
    if (columns[r] >= 0) {  // a stripe cut by the picture's edge leans inwards
      EXPECT_NEAR(asked.stripes[r].centre, columns[r], 0.35) << r;
    }
  }
  const FrameProfile missing = processRawFrame(dir.file("none.jpg").c_str(), color.c_str(), 1, 8,
                                               settings, readFrameFile, {true});
  EXPECT_TRUE(missing.points.empty());
  EXPECT_TRUE(missing.stripes.empty());
}

// A fractional column's point lies between its whole neighbours' on the
// laser line, and the whole columns give the frame path's points.
TEST(ColumnPoint, FractionalColumnsLieBetweenWholeOnes) {
  const ScanSettings settings = defaultScanSettings();
  const FrameModel frame = frameModel(640, 480, 3, 10, settings);
  for (const int c : {0, 100, 319, 320, 500, 638}) {
    const ColumnPoint a = columnPoint(frame, settings, static_cast<float>(c), 7);
    const ColumnPoint m = columnPoint(frame, settings, static_cast<float>(c) + 0.5f, 7);
    const ColumnPoint b = columnPoint(frame, settings, static_cast<float>(c + 1), 7);
    EXPECT_EQ(m.z, a.z) << c;
    EXPECT_TRUE((a.x < m.x && m.x < b.x) || (a.x > m.x && m.x > b.x)) << c;
    EXPECT_TRUE((a.y < m.y && m.y < b.y) || (a.y > m.y && m.y > b.y)) << c;
  }
  TempDir dir;
  writeFrame(dir.file("l.jpg"), 16, 4, stripeRaster(16, {1, 5, 9, 15}));
  writeFrame(dir.file("c.jpg"), 16, 4, solidRaster(16, 4, 0, 0, 0));
  const FrameProfile profile =
      processRawFrame(dir.file("l.jpg").c_str(), dir.file("c.jpg").c_str(), 2, 5, settings);
  ASSERT_EQ(profile.points.size(), 4u);
  const FrameModel small = frameModel(16, 4, 2, 5, settings);
  const int columns[] = {1, 5, 9, 15};
  for (int r = 0; r < 4; ++r) {
    const ColumnPoint p = columnPoint(small, settings, static_cast<float>(columns[r]), r);
    const ProfilePoint& q = profile.points[static_cast<size_t>(r)];
    EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << r;
  }
}
