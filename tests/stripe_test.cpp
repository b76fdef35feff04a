// The stripe of a row: the lit decision and the centre on hand-made rows
// (dark, noise, ambient light, stripes of several widths, saturated, at the
// edges, a hot pixel), the same rows given as levels, the background against
// its sort-based definition on random rows, the frame path that hands the
// stripes out, and the model at fractional columns.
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
