#include "profile/level_median.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr size_t kFlank = LEVEL_FLANK_COUNT;
static_assert(kFlank == 16, "the sorting networks are for 16 values");
// Above every level and deviation.
constexpr double kHigh = std::numeric_limits<double>::infinity();

// The two flanks side by side, flank f's value in lane f: each step of the
// sorting is the same for both, done for both at once (minpd and maxpd on
// x86-64, two scalar steps where the target has no such vectors).
typedef double Lanes __attribute__((vector_size(2 * sizeof(double))));

// Orders v[a] and v[b] (in each lane) by a minimum and a maximum, with no
// branch (minsd and maxsd, minpd and maxpd on x86-64 take these forms
// exactly). Of equal values both take v[a]'s: the same number, and of the
// two zeros the first one's sign.
template <typename Value>
inline void exchange(Value* v, size_t a, size_t b) {
  const Value x = v[a], y = v[b];
  v[a] = y < x ? y : x;
  v[b] = y > x ? y : x;
}

// A network of 60 compare-exchanges in 10 layers that sorts 16 values: it
// sorts each of the 2^16 inputs of zeros and ones, and so, by the 0-1
// principle, any input.
constexpr unsigned char kNetwork[60][2] = {
    {0, 13}, {1, 12}, {2, 15}, {3, 14},  {4, 8},   {5, 6},   {7, 11},  {9, 10},   // layer 1
    {0, 5},  {1, 7},  {2, 9},  {3, 4},   {6, 13},  {8, 14},  {10, 15}, {11, 12},  // 2
    {0, 1},  {2, 3},  {4, 5},  {6, 8},   {7, 9},   {10, 11}, {12, 13}, {14, 15},  // 3
    {0, 2},  {1, 3},  {4, 10}, {5, 11},  {6, 7},   {8, 9},   {12, 14}, {13, 15},  // 4
    {1, 2},  {3, 12}, {4, 6},  {5, 7},   {8, 10},  {9, 11},  {13, 14},            // 5
    {1, 4},  {2, 6},  {5, 8},  {7, 10},  {9, 13},  {11, 14},                      // 6
    {2, 4},  {3, 6},  {9, 12}, {11, 13},                                          // 7
    {3, 5},  {6, 8},  {7, 9},  {10, 12},                                          // 8
    {3, 4},  {5, 6},  {7, 8},  {9, 10},  {11, 12},                                // 9
    {6, 7},  {8, 9},                                                              // 10
};

// Sorts v[0 .. 16) ascending by a network, each exchange written out with
// its places fixed, so that the values can stay in registers.
template <typename Value, size_t N, size_t... I>
void sortBy(const unsigned char (&network)[N][2], Value* v, std::index_sequence<I...>) {
  (exchange(v, network[I][0], network[I][1]), ...);
}

template <typename Value, size_t N>
void sortBy(const unsigned char (&network)[N][2], Value* v) {
  sortBy(network, v, std::make_index_sequence<N>());
}

// A bitonic sequence, one that rises and then falls or falls and then rises
// (or a rotation of one), is sorted by comparing its halves in place, then
// their halves, and so on (Batcher's bitonic merge, 4 layers of 8
// compare-exchanges).
constexpr unsigned char kVee[32][2] = {
    {0, 8}, {1, 9}, {2, 10}, {3, 11}, {4, 12}, {5, 13},  {6, 14},  {7, 15},   // halves of 16
    {0, 4}, {1, 5}, {2, 6},  {3, 7},  {8, 12}, {9, 13},  {10, 14}, {11, 15},  // of 8
    {0, 2}, {1, 3}, {4, 6},  {5, 7},  {8, 10}, {9, 11},  {12, 14}, {13, 15},  // of 4
    {0, 1}, {2, 3}, {4, 5},  {6, 7},  {8, 9},  {10, 11}, {12, 13}, {14, 15},  // of 2
};

// Halves against halves down to one: v[0] becomes the least (or the
// greatest) of v[0 .. 8) in three layers of independent steps, not a chain
// of 7.
constexpr unsigned char kHalves[7][2] = {{0, 4}, {1, 5}, {2, 6}, {3, 7}, {0, 2}, {1, 3}, {0, 1}};

template <size_t... I>
Lanes least(Lanes* v, std::index_sequence<I...>) {
  ((v[kHalves[I][0]] = v[kHalves[I][1]] < v[kHalves[I][0]] ? v[kHalves[I][1]] : v[kHalves[I][0]]),
   ...);
  return v[0];
}

template <size_t... I>
Lanes greatest(Lanes* v, std::index_sequence<I...>) {
  ((v[kHalves[I][0]] = v[kHalves[I][1]] > v[kHalves[I][0]] ? v[kHalves[I][1]] : v[kHalves[I][0]]),
   ...);
  return v[0];
}

// The middle two values, the (total - 1) / 2-th and total / 2-th from 0,
// of two sorted runs x and y of 16 (lanes 0 and 1 of runs, padded with
// kHigh beyond their total values). x rising and y falling make a bitonic
// sequence of 32, and one layer of its merge, x[i] against y[15 - i], parts
// it into the 16 least and the 16 greatest, each bitonic: of 32 values the
// middle two are the greatest of the first and the least of the second, of
// fewer both lie in the first, sorted. The layer is taken two places at a
// time, i and 15 - i: {x[i], y[i]} against {y[15 - i], x[15 - i]}.
void middleOfTwo(const Lanes* runs, size_t total, double* lower, double* upper) {
  constexpr size_t kHalf = kFlank / 2;
  Lanes least8[kHalf], greatest8[kHalf];
  for (size_t i = 0; i < kHalf; ++i) {
    const Lanes a = runs[i], b = Lanes{runs[kFlank - 1 - i][1], runs[kFlank - 1 - i][0]};
    least8[i] = b < a ? b : a;
    greatest8[i] = b > a ? b : a;
  }
  if (total == 2 * kFlank) {
    const Lanes most = greatest(least8, std::make_index_sequence<7>());
    const Lanes fewest = least(greatest8, std::make_index_sequence<7>());
    *lower = most[1] > most[0] ? most[1] : most[0];
    *upper = fewest[1] < fewest[0] ? fewest[1] : fewest[0];
    return;
  }
  double lower16[kFlank];
  for (size_t i = 0; i < kHalf; ++i) {
    lower16[i] = least8[i][0];
    lower16[kFlank - 1 - i] = least8[i][1];
  }
  sortBy(kVee, lower16);
  *lower = lower16[(total - 1) / 2];
  *upper = lower16[total / 2];
}

}  // namespace

FlankMedians flankMedians(const double* const levels[2], const size_t count[2]) {
  Lanes v[kFlank];
  for (size_t i = 0; i < kFlank; ++i) {
    v[i] = Lanes{i < count[0] ? levels[0][i] : kHigh, i < count[1] ? levels[1][i] : kHigh};
  }
  sortBy(kNetwork, v);
  FlankMedians m;
  for (size_t f = 0; f < 2; ++f) {
    if (count[f] > 0) m.median[f] = (v[(count[f] - 1) / 2][f] + v[count[f] / 2][f]) / 2.0;
  }
  // The deviations of a flank's sorted levels fall up to its median and
  // rise after it.
  Lanes deviations[kFlank];
  for (size_t i = 0; i < kFlank; ++i) {
    const double d0 = std::fabs(v[i][0] - m.median[0]), d1 = std::fabs(v[i][1] - m.median[1]);
    deviations[i] = Lanes{i < count[0] ? d0 : kHigh, i < count[1] ? d1 : kHigh};
  }
  sortBy(kVee, deviations);
  double lower = 0, upper = 0;
  middleOfTwo(deviations, count[0] + count[1], &lower, &upper);
  m.deviation = (lower + upper) / 2.0;
  return m;
}
