// The median of the few whole-number levels of a stripe's flanks (channel
// sums, 0 .. 765, or twice their deviations from a median, 0 .. 1530) by
// counting each value's rank: a fixed number of comparisons whatever the
// values, which the compiler does many at a time, and exactly the sorted
// values' middle.
#ifndef QUORVELLINTAX_PROFILE_LEVEL_MEDIAN_H_
#define QUORVELLINTAX_PROFILE_LEVEL_MEDIAN_H_

#include <cstddef>

// The most values, and the largest value, twiceMedian takes.
constexpr size_t LEVEL_MEDIAN_COUNT = 32;
constexpr int LEVEL_MEDIAN_TOP = 2000;

// Twice the median of values[0 .. count): the sum of the two middle values
// of them sorted (one and the same for an odd count). count 1 ..
// LEVEL_MEDIAN_COUNT, every value 0 .. LEVEL_MEDIAN_TOP.
int twiceMedian(const int* values, size_t count);

#endif  // QUORVELLINTAX_PROFILE_LEVEL_MEDIAN_H_
