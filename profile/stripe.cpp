#include "profile/stripe.h"

#include <algorithm>
#include <cmath>

#include "profile/laser_column.h"
#include "profile/level_median.h"

namespace {

// A row in which neither flank lies is at most this wide; its own pixels are
// the background.
constexpr size_t kMaxOwnPixels = 2 * STRIPE_WINDOW + 1;
static_assert(STRIPE_FLANK <= LEVEL_FLANK_COUNT, "flankMedians takes a whole flank");
// The median absolute deviation of normal noise times this is its standard
// deviation.
constexpr double kMadToSigma = 1.4826;

// A decoded row's brightness: each pixel's channel sum. Its medians and
// deviations are whole numbers or halves of them, which doubles hold
// exactly: the same whichever way they are taken.
struct ChannelSums {
  const unsigned char* row;
  double operator()(size_t x) const {
    const unsigned char* p = row + x * LASER_PIXEL_BYTES;
    return p[0] + p[1] + p[2];
  }
};

// The channel sum of pixel x of a decoded row, as a whole number.
int channelSum(const unsigned char* row, size_t x) {
  const unsigned char* p = row + x * LASER_PIXEL_BYTES;
  return p[0] + p[1] + p[2];
}

// A row of levels as they are given.
struct GivenLevels {
  const double* levels;
  double operator()(size_t x) const { return levels[x]; }
};

// The median of count values (count >= 1): the mean of the two middle ones
// of the sorted values (one and the same for an odd count). Taken by
// selection, which leaves the values reordered: the lower middle value in
// place, the upper one the least of those above it. The same bits as a full
// sort, which would hold the same two values there.
double median(double* values, size_t count) {
  const size_t lower = (count - 1) / 2;
  std::nth_element(values, values + lower, values + count);
  const double upper =
      count % 2 == 0 ? *std::min_element(values + lower + 1, values + count) : values[lower];
  return (values[lower] + upper) / 2.0;
}

// The levels of pixels first .. last (inclusive) into levels; their count.
template <typename Level>
size_t gather(const Level& level, size_t first, size_t last, double* levels) {
  size_t n = 0;
  for (size_t x = first; x <= last; ++x) levels[n++] = level(x);
  return n;
}

// One side of the stripe from the column outwards (direction -1 or +1), at
// most STRIPE_WINDOW pixels and while they stand more than `threshold` above
// `background`: adds their heights above background + threshold to *weight
// and those times their column to *moment.
template <typename Level>
void walk(const Level& level, size_t width, size_t column, int direction, double background,
          double threshold, double* weight, double* moment, int* pixels) {
  for (size_t step = 1; step <= static_cast<size_t>(STRIPE_WINDOW); ++step) {
    if (direction < 0 ? step > column : column + step >= width) return;
    const size_t x = direction < 0 ? column - step : column + step;
    const double height = level(x) - background;
    if (!(height > threshold)) return;
    *weight += height - threshold;
    *moment += (height - threshold) * static_cast<double>(x);
    ++*pixels;
  }
}

// The background beside column c (the brighter flank's median, or the
// row's own when neither flank is in it) and the median absolute deviation
// of the flanks from their own medians.
struct FlankLevels {
  double background = 0;
  double mad = 0;
};

// The flanks' pixels: first .. last of the left (none when c < gap) and of
// the right one (none when fewer than gap pixels lie right of c).
struct FlankSpans {
  bool left = false, right = false;
  size_t leftFirst = 0, leftLast = 0, rightFirst = 0, rightLast = 0;
};

FlankSpans flankSpans(size_t width, size_t c) {
  const size_t gap = static_cast<size_t>(STRIPE_WINDOW) + 1;
  const size_t reach = static_cast<size_t>(STRIPE_WINDOW + STRIPE_FLANK);
  FlankSpans spans;
  if (c >= gap) {
    spans.left = true;
    spans.leftFirst = c >= reach ? c - reach : 0;
    spans.leftLast = c - gap;
  }
  if (width - 1 - c >= gap) {
    spans.right = true;
    spans.rightFirst = c + gap;
    spans.rightLast = width - 1 - c >= reach ? c + reach : width - 1;
  }
  return spans;
}

// A row under 2 STRIPE_WINDOW + 2 pixels wide, in which neither flank lies:
// its own pixels' median and their deviations', by selection.
template <typename Level>
FlankLevels ownLevels(const Level& level, size_t width) {
  double levels[kMaxOwnPixels];
  double deviations[kMaxOwnPixels];
  const size_t count = gather(level, 0, width - 1, levels);
  FlankLevels own;
  own.background = median(levels, count);
  for (size_t i = 0; i < count; ++i) deviations[i] = std::fabs(levels[i] - own.background);
  own.mad = median(deviations, count);
  return own;
}

// The flanks' medians: each flank's levels gathered, the left one first,
// the brighter flank's median the background.
template <typename Level>
FlankLevels flankLevels(const Level& level, size_t width, size_t c) {
  const FlankSpans spans = flankSpans(width, c);
  if (!spans.left && !spans.right) return ownLevels(level, width);
  double levels[2][LEVEL_FLANK_COUNT];
  size_t count[2] = {0, 0};
  if (spans.left) count[0] = gather(level, spans.leftFirst, spans.leftLast, levels[0]);
  if (spans.right) count[1] = gather(level, spans.rightFirst, spans.rightLast, levels[1]);
  const double* const flanks[2] = {levels[0], levels[1]};
  const FlankMedians m = flankMedians(flanks, count);
  FlankLevels background;
  background.background = !spans.left    ? m.median[1]
                          : !spans.right ? m.median[0]
                                         : std::max(m.median[0], m.median[1]);
  background.mad = m.deviation;
  return background;
}

template <typename Level>
StripeRow stripeOf(const Level& level, size_t width, int column) {
  StripeRow stripe;
  if (column < 0 || static_cast<size_t>(column) >= width) return stripe;
  const size_t c = static_cast<size_t>(column);
  stripe.column = column;
  stripe.peak = level(c);

  // The flanks: pixels STRIPE_WINDOW + 1 .. STRIPE_WINDOW + STRIPE_FLANK away.
  const FlankLevels flanks = flankLevels(level, width, c);
  stripe.background = flanks.background;
  stripe.noise = std::max(kMadToSigma * flanks.mad, STRIPE_MIN_NOISE);
  stripe.contrast = stripe.peak - stripe.background;

  // The centre: the thresholded centroid of the column and the stripe
  // pixels on each side.
  const double noiseThreshold = STRIPE_PIXEL_NOISE * stripe.noise;
  const double threshold = std::max(noiseThreshold, STRIPE_CUT * stripe.contrast);
  double weight = std::max(stripe.contrast - threshold, 0.0);
  double moment = weight * static_cast<double>(c);
  int pixels = 1;
  walk(level, width, c, -1, stripe.background, threshold, &weight, &moment, &pixels);
  walk(level, width, c, +1, stripe.background, threshold, &weight, &moment, &pixels);
  stripe.pixels = pixels;
  stripe.centre = weight > 0 ? moment / weight : static_cast<double>(c);

  // Lit: the peak far enough above the background, and not alone.
  const double leftNeighbour = c > 0 ? level(c - 1) : 0;
  const double rightNeighbour = c + 1 < width ? level(c + 1) : 0;
  const bool supported = leftNeighbour - stripe.background > noiseThreshold ||
                         rightNeighbour - stripe.background > noiseThreshold;
  stripe.lit =
      supported && stripe.contrast >= std::max(STRIPE_LIT_NOISE * stripe.noise, STRIPE_LIT_MARGIN);
  return stripe;
}

// The least and greatest channel sums of pixels first .. last (inclusive).
struct LevelRange {
  int least = 0, greatest = 0;
};

LevelRange levelRange(const unsigned char* row, size_t first, size_t last) {
  LevelRange range;
  range.least = range.greatest = channelSum(row, first);
  for (size_t x = first + 1; x <= last; ++x) {
    const int level = channelSum(row, x);
    range.least = std::min(range.least, level);
    range.greatest = std::max(range.greatest, level);
  }
  return range;
}

// What the flanks' least and greatest levels say of stripeOf's background
// and noise: the background (the brighter flank's median, or the row's own)
// lies in floor .. ceiling, and the median absolute deviation is at most
// spread, the widest flank's greatest less its least (no deviation from a
// flank's median exceeds it).
struct LevelBounds {
  int floor = 0, ceiling = 0, spread = 0;
};

LevelBounds levelBounds(const unsigned char* row, size_t width, size_t c) {
  const FlankSpans spans = flankSpans(width, c);
  LevelBounds bounds;
  if (!spans.left && !spans.right) {
    const LevelRange own = levelRange(row, 0, width - 1);
    bounds.floor = own.least;
    bounds.ceiling = own.greatest;
    bounds.spread = own.greatest - own.least;
    return bounds;
  }
  const bool present[2] = {spans.left, spans.right};
  const size_t first[2] = {spans.leftFirst, spans.rightFirst};
  const size_t last[2] = {spans.leftLast, spans.rightLast};
  for (size_t f = 0; f < 2; ++f) {
    if (!present[f]) continue;
    const LevelRange flank = levelRange(row, first[f], last[f]);
    bounds.floor = std::max(bounds.floor, flank.least);
    bounds.ceiling = std::max(bounds.ceiling, flank.greatest);
    bounds.spread = std::max(bounds.spread, flank.greatest - flank.least);
  }
  return bounds;
}

}  // namespace

bool stripeLit(const unsigned char* row, size_t width, int column) {
  if (column < 0 || static_cast<size_t>(column) >= width) return false;
  const size_t c = static_cast<size_t>(column);
  const LevelBounds bounds = levelBounds(row, width, c);
  const int peak = channelSum(row, c);
  const int left = c > 0 ? channelSum(row, c - 1) : 0;
  const int right = c + 1 < width ? channelSum(row, c + 1) : 0;
  const int neighbour = std::max(left, right);
  // Dark for every background and noise in the bounds: the contrast below
  // the margin, or no neighbour above the least pixel threshold (noise 1).
  if (peak - bounds.floor < STRIPE_LIT_MARGIN ||
      !(neighbour - bounds.floor > STRIPE_PIXEL_NOISE * STRIPE_MIN_NOISE)) {
    return false;
  }
  // Lit for every one: the same steps as stripeOf's on the greatest noise,
  // whose roundings keep the order of their operands.
  const double noise = std::max(kMadToSigma * static_cast<double>(bounds.spread), STRIPE_MIN_NOISE);
  if (peak - bounds.ceiling >= std::max(STRIPE_LIT_NOISE * noise, STRIPE_LIT_MARGIN) &&
      neighbour - bounds.ceiling > STRIPE_PIXEL_NOISE * noise) {
    return true;
  }
  return findStripe(row, width, column).lit;
}

StripeRow findStripe(const unsigned char* row, size_t width, int column) {
  return stripeOf(ChannelSums{row}, width, column);
}

StripeRow findStripeInLevels(const double* levels, size_t width, int column) {
  return stripeOf(GivenLevels{levels}, width, column);
}
