#include "profile/stripe.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// The channel sum of pixel x of a decoded row, as a whole number.
int channelSum(const unsigned char* row, size_t x) {
  const unsigned char* p = row + x * LASER_PIXEL_BYTES;
  return p[0] + p[1] + p[2];
}

// A decoded row's brightness: each pixel's channel sum. Its medians and
// deviations are whole numbers or halves of them, which doubles hold
// exactly: the same whichever way they are taken.
struct ChannelSums {
  const unsigned char* row;
  double operator()(size_t x) const { return channelSum(row, x); }
};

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

// The two least and the two greatest channel sums of pixels first .. last
// (inclusive, at least one pixel; with one, the second ones are the int's
// limits).
struct LevelRange {
  int least[2] = {INT_MAX, INT_MAX}, greatest[2] = {INT_MIN, INT_MIN};
  size_t count = 0;
};

// Of `count` levels, one after another.
LevelRange rangeOf(const int* levels, size_t count) {
  LevelRange range;
  for (size_t i = 0; i < count; ++i) {
    const int level = levels[i];
    range.least[1] = std::min(range.least[1], std::max(range.least[0], level));
    range.least[0] = std::min(range.least[0], level);
    range.greatest[1] = std::max(range.greatest[1], std::min(range.greatest[0], level));
    range.greatest[0] = std::max(range.greatest[0], level);
  }
  range.count = count;
  return range;
}

// Four levels side by side, each step done for all four at once (SSE2 on
// x86-64, NEON where the target has it, scalar steps elsewhere).
typedef uint32_t Quad __attribute__((vector_size(4 * sizeof(uint32_t))));

Quad least(Quad a, Quad b) { return a < b ? a : b; }
Quad greatest(Quad a, Quad b) { return a > b ? a : b; }

// The two least (lanes: each lane's own) of the sets {a0, a1} and {b0, b1},
// a0 <= a1 and b0 <= b1: the least of the two least, and the least of the
// greater of those and both second ones. The greatest ones alike.
void mergeLeast(Quad a0, Quad a1, Quad b0, Quad b1, Quad* first, Quad* second) {
  *first = least(a0, b0);
  *second = least(greatest(a0, b0), least(a1, b1));
}

void mergeGreatest(Quad a0, Quad a1, Quad b0, Quad b1, Quad* first, Quad* second) {
  *first = greatest(a0, b0);
  *second = greatest(least(a0, b0), greatest(a1, b1));
}

// The lanes in another order: neighbours swapped (round 0: 1 0 3 2) or
// halves (round 1: 2 3 0 1).
Quad across(Quad v, int round) {
  return round == 0 ? Quad{v[1], v[0], v[3], v[2]} : Quad{v[2], v[3], v[0], v[1]};
}

// The range of a whole flank, STRIPE_FLANK pixels from p: their channel sums
// four at a time (a pixel's bytes are red, green, blue, filler, the filler
// the highest byte of its little-endian word), the two least and two
// greatest of each lane's four in two steps of pairs, then of the lanes'.
// A target of another byte order takes every flank level by level
// (levelRange).
static_assert(STRIPE_FLANK == 16, "a flank is four quads");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define QUORVELLINTAX_FLANK_WORDS 1
LevelRange flankRange(const unsigned char* p) {
  Quad v[4];
  for (size_t i = 0; i < 4; ++i) {
    Quad words;
    std::memcpy(&words, p + i * sizeof(Quad), sizeof(Quad));
    v[i] = (words & 0xff) + ((words >> 8) & 0xff) + ((words >> 16) & 0xff);
  }
  Quad low[2], high[2];
  mergeLeast(least(v[0], v[1]), greatest(v[0], v[1]), least(v[2], v[3]), greatest(v[2], v[3]),
             &low[0], &low[1]);
  mergeGreatest(greatest(v[0], v[1]), least(v[0], v[1]), greatest(v[2], v[3]), least(v[2], v[3]),
                &high[0], &high[1]);
  // The lanes' sets merged, neighbours and then halves: every lane then
  // holds all sixteen's.
  for (int round = 0; round < 2; ++round) {
    const Quad swapped[4] = {across(low[0], round), across(low[1], round), across(high[0], round),
                             across(high[1], round)};
    mergeLeast(low[0], low[1], swapped[0], swapped[1], &low[0], &low[1]);
    mergeGreatest(high[0], high[1], swapped[2], swapped[3], &high[0], &high[1]);
  }
  LevelRange range;
  range.least[0] = static_cast<int>(low[0][0]);
  range.least[1] = static_cast<int>(low[1][0]);
  range.greatest[0] = static_cast<int>(high[0][0]);
  range.greatest[1] = static_cast<int>(high[1][0]);
  range.count = static_cast<size_t>(STRIPE_FLANK);
  return range;
}
#endif

// The range of pixels first .. last (inclusive, at least one pixel).
LevelRange levelRange(const unsigned char* row, size_t first, size_t last) {
  const size_t count = last + 1 - first;
#ifdef QUORVELLINTAX_FLANK_WORDS
  if (count == static_cast<size_t>(STRIPE_FLANK)) {
    return flankRange(row + first * LASER_PIXEL_BYTES);
  }
#endif
  int levels[kMaxOwnPixels > STRIPE_FLANK ? kMaxOwnPixels : STRIPE_FLANK];
  for (size_t i = 0; i < count; ++i) levels[i] = channelSum(row, first + i);
  return rangeOf(levels, count);
}

// What the flanks' (or the row's own) least and greatest levels say of
// stripeOf's background and noise: the background lies in floor ..
// ceiling, and the median absolute deviation is at most spread.
//
// Each flank's median lies between its k-th least and k-th greatest level
// (k = 0, or 1 in a flank of 3 or more), and so does every level of the
// flank but the k least and k greatest: all their deviations from the
// median are within the flank's spread between those two. Where those
// levels are more than half of all the flanks' (always with k = 0), the
// median of the deviations is within the widest spread too.
struct LevelBounds {
  int floor = 0, ceiling = 0, spread = 0;
};

LevelBounds levelBounds(const unsigned char* row, size_t width, size_t c) {
  const FlankSpans spans = flankSpans(width, c);
  LevelRange ranges[2];
  size_t count = 0;
  if (!spans.left && !spans.right) {
    ranges[count++] = levelRange(row, 0, width - 1);
  } else {
    if (spans.left) ranges[count++] = levelRange(row, spans.leftFirst, spans.leftLast);
    if (spans.right) ranges[count++] = levelRange(row, spans.rightFirst, spans.rightLast);
  }
  size_t levels = 0, inner = 0;
  bool trimmed = true;
  for (size_t f = 0; f < count; ++f) {
    levels += ranges[f].count;
    trimmed = trimmed && ranges[f].count >= 3;
    inner += trimmed ? ranges[f].count - 2 : 0;
  }
  const size_t k = trimmed && inner >= levels / 2 + 1 ? 1 : 0;
  LevelBounds bounds;
  for (size_t f = 0; f < count; ++f) {
    const LevelRange& range = ranges[f];
    bounds.floor = std::max(bounds.floor, range.least[k]);
    bounds.ceiling = std::max(bounds.ceiling, range.greatest[k]);
    bounds.spread = std::max(bounds.spread, range.greatest[k] - range.least[k]);
  }
  return bounds;
}

// Sixteen bytes side by side.
typedef uint8_t Bytes __attribute__((vector_size(16)));

// Bounds of a whole flank's channel sums from its channels' own least and
// greatest bytes (unsigned byte minima and maxima, one step for sixteen
// bytes): no pixel's sum is below the least red plus the least green plus
// the least blue, nor above the greatest ones' sum. Cruder than the sums'
// own, far cheaper. *low and *high as LevelRange's least[0] and greatest[0].
void channelRange(const unsigned char* p, int* low, int* high) {
  Bytes v[4];
  std::memcpy(v, p, sizeof v);
  Bytes lows = v[0] < v[1] ? v[0] : v[1], highs = v[0] > v[1] ? v[0] : v[1];
  const Bytes lows2 = v[2] < v[3] ? v[2] : v[3], highs2 = v[2] > v[3] ? v[2] : v[3];
  lows = lows < lows2 ? lows : lows2;
  highs = highs > highs2 ? highs : highs2;
  // The four pixels' places of each channel into one: halves, then
  // neighbours.
  for (int round = 1; round >= 0; --round) {
    Quad lowPixels, highPixels;
    std::memcpy(&lowPixels, &lows, sizeof lows);
    std::memcpy(&highPixels, &highs, sizeof highs);
    lowPixels = across(lowPixels, round);
    highPixels = across(highPixels, round);
    Bytes low2, high2;
    std::memcpy(&low2, &lowPixels, sizeof low2);
    std::memcpy(&high2, &highPixels, sizeof high2);
    lows = lows < low2 ? lows : low2;
    highs = highs > high2 ? highs : high2;
  }
  *low = lows[0] + lows[1] + lows[2];
  *high = highs[0] + highs[1] + highs[2];
}

// How the bounds settle the lit test of a row whose column's level is
// `peak` and whose brighter neighbour's is `neighbour`.
enum class Settled { kDark, kLit, kOpen };

Settled settle(const LevelBounds& bounds, int peak, int neighbour) {
  // Dark for every background and noise in the bounds: the contrast below
  // the margin, or no neighbour above the least pixel threshold (noise 1).
  if (peak - bounds.floor < STRIPE_LIT_MARGIN ||
      !(neighbour - bounds.floor > STRIPE_PIXEL_NOISE * STRIPE_MIN_NOISE)) {
    return Settled::kDark;
  }
  // Lit for every one: the same steps as stripeOf's on the greatest noise,
  // whose roundings keep the order of their operands.
  const double noise = std::max(kMadToSigma * static_cast<double>(bounds.spread), STRIPE_MIN_NOISE);
  if (peak - bounds.ceiling >= std::max(STRIPE_LIT_NOISE * noise, STRIPE_LIT_MARGIN) &&
      neighbour - bounds.ceiling > STRIPE_PIXEL_NOISE * noise) {
    return Settled::kLit;
  }
  return Settled::kOpen;
}

// The channels' bounds (channelRange) where every flank in the row is
// whole; *bounds unset and false otherwise.
bool channelBounds(const unsigned char* row, size_t width, size_t c, LevelBounds* bounds) {
  const FlankSpans spans = flankSpans(width, c);
  const size_t whole = static_cast<size_t>(STRIPE_FLANK) - 1;
  const bool leftWhole = spans.left && spans.leftLast - spans.leftFirst == whole;
  const bool rightWhole = spans.right && spans.rightLast - spans.rightFirst == whole;
  if (spans.left != leftWhole || spans.right != rightWhole || !(leftWhole || rightWhole)) {
    return false;
  }
  *bounds = LevelBounds{};
  const bool present[2] = {leftWhole, rightWhole};
  const size_t first[2] = {spans.leftFirst, spans.rightFirst};
  for (size_t f = 0; f < 2; ++f) {
    if (!present[f]) continue;
    int low = 0, high = 0;
    channelRange(row + first[f] * LASER_PIXEL_BYTES, &low, &high);
    bounds->floor = std::max(bounds->floor, low);
    bounds->ceiling = std::max(bounds->ceiling, high);
    bounds->spread = std::max(bounds->spread, high - low);
  }
  return true;
}

}  // namespace

bool stripeLit(const unsigned char* row, size_t width, int column) {
  if (column < 0 || static_cast<size_t>(column) >= width) return false;
  const size_t c = static_cast<size_t>(column);
  const int peak = channelSum(row, c);
  const int left = c > 0 ? channelSum(row, c - 1) : 0;
  const int right = c + 1 < width ? channelSum(row, c + 1) : 0;
  const int neighbour = std::max(left, right);
  // The channels' bounds first, then the sums' own, then the whole test.
  LevelBounds bounds;
  Settled settled = Settled::kOpen;
  if (channelBounds(row, width, c, &bounds)) settled = settle(bounds, peak, neighbour);
  if (settled == Settled::kOpen) settled = settle(levelBounds(row, width, c), peak, neighbour);
  if (settled != Settled::kOpen) return settled == Settled::kLit;
  return findStripe(row, width, column).lit;
}

StripeRow litStripe(const unsigned char* row, size_t width, int column) {
  StripeRow stripe;
  if (column < 0 || static_cast<size_t>(column) >= width) return stripe;
  stripe.column = column;
  stripe.lit = stripeLit(row, width, column);
  return stripe;
}

StripeRow findStripe(const unsigned char* row, size_t width, int column) {
  return stripeOf(ChannelSums{row}, width, column);
}

StripeRow findStripeInLevels(const double* levels, size_t width, int column) {
  return stripeOf(GivenLevels{levels}, width, column);
}
