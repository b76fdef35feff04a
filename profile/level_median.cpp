#include "profile/level_median.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr size_t kFlank = LEVEL_FLANK_COUNT;
static_assert(kFlank == 16, "the sorting networks are for 16 values");
// Above every level and deviation, and below every deviation.
constexpr double kHigh = std::numeric_limits<double>::infinity(), kLow = -kHigh;

// Orders v[a] and v[b] by a minimum and a maximum, with no branch (minsd
// and maxsd on x86-64 take these forms exactly). Of equal values both take
// v[a]'s: the same number, and of the two zeros the first one's sign.
inline void exchange(double* v, size_t a, size_t b) {
  const double x = v[a], y = v[b];
  v[a] = y < x ? y : x;
  v[b] = y > x ? y : x;
}

// A network of 60 compare-exchanges in 10 layers that sorts 16 values
// (checked on all 2^16 inputs of zeros and ones, which by the 0-1 principle
// sorts any input).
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
template <size_t N, size_t... I>
void sortBy(const unsigned char (&network)[N][2], double* v, std::index_sequence<I...>) {
  (exchange(v, network[I][0], network[I][1]), ...);
}

template <size_t N>
void sortBy(const unsigned char (&network)[N][2], double* v) {
  sortBy(network, v, std::make_index_sequence<N>());
}

// A sequence that falls and then rises (or only does one of them) is
// bitonic: comparing its halves in place, then their halves, and so on,
// sorts it (Batcher's bitonic merge, 4 layers of 8 compare-exchanges).
constexpr unsigned char kVee[32][2] = {
    {0, 8}, {1, 9}, {2, 10}, {3, 11}, {4, 12}, {5, 13},  {6, 14},  {7, 15},   // halves of 16
    {0, 4}, {1, 5}, {2, 6},  {3, 7},  {8, 12}, {9, 13},  {10, 14}, {11, 15},  // of 8
    {0, 2}, {1, 3}, {4, 6},  {5, 7},  {8, 10}, {9, 11},  {12, 14}, {13, 15},  // of 4
    {0, 1}, {2, 3}, {4, 5},  {6, 7},  {8, 9},  {10, 11}, {12, 13}, {14, 15},  // of 2
};

// The k-th smallest (from 0) of the 32 values of two sorted runs x and y:
// of every way to make the k + 1 smallest of i of x's and k + 1 - i of y's,
// the largest value taken is at least the k-th, and the right way's is it,
// so it is the least of those largest values.
double kthOfTwo(const double* x, const double* y, size_t k) {
  double least = kHigh;
  const size_t first = k + 1 > kFlank ? k + 1 - kFlank : 0, last = k + 1 < kFlank ? k + 1 : kFlank;
  for (size_t i = first; i <= last; ++i) {
    const double a = i > 0 ? x[i - 1] : kLow;
    const double b = i <= k ? y[k - i] : kLow;
    const double largest = a < b ? b : a;
    least = largest < least ? largest : least;
  }
  return least;
}

// One flank's median (0 for none), and its levels' deviations from it
// sorted into deviations[] (padded with kHigh): those of its sorted levels
// fall up to the median and rise after it.
double sortedDeviations(const double* levels, size_t count, double* deviations) {
  double v[kFlank];
  for (size_t i = 0; i < kFlank; ++i) v[i] = i < count ? levels[i] : kHigh;
  sortBy(kNetwork, v);
  const double median = count > 0 ? (v[(count - 1) / 2] + v[count / 2]) / 2.0 : 0;
  for (size_t i = 0; i < kFlank; ++i) {
    const double d = std::fabs(v[i] - median);
    deviations[i] = i < count ? d : kHigh;
  }
  sortBy(kVee, deviations);
  return median;
}

}  // namespace

FlankMedians flankMedians(const double* const levels[2], const size_t count[2]) {
  FlankMedians m;
  double deviations[2][kFlank];
  for (size_t f = 0; f < 2; ++f) m.median[f] = sortedDeviations(levels[f], count[f], deviations[f]);
  const size_t total = count[0] + count[1];
  m.deviation = (kthOfTwo(deviations[0], deviations[1], (total - 1) / 2) +
                 kthOfTwo(deviations[0], deviations[1], total / 2)) /
                2.0;
  return m;
}
