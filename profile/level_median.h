// The medians of a stripe's flanks: each flank's median level and the median
// of all the flanks' absolute deviations from their own medians, taken from
// each flank sorted by a fixed network of compare-exchanges (no branches on
// the values), exactly the sorted values' middle values.
#ifndef QUORVELLINTAX_PROFILE_LEVEL_MEDIAN_H_
#define QUORVELLINTAX_PROFILE_LEVEL_MEDIAN_H_

#include <cstddef>

// The most levels of one flank.
constexpr size_t LEVEL_FLANK_COUNT = 16;

// Each flank's median (0 for an empty flank) and the median absolute
// deviation of both flanks' levels from their own flank's median.
struct FlankMedians {
  double median[2] = {0, 0};
  double deviation = 0;
};

// The medians of two flanks, levels[f][0 .. count[f]) for f = 0 and 1, each
// count 0 .. LEVEL_FLANK_COUNT and at least one above 0, every level finite.
// A median of an even count is the mean of its two middle values,
// (lower + upper) / 2.0.
FlankMedians flankMedians(const double* const levels[2], const size_t count[2]);

#endif  // QUORVELLINTAX_PROFILE_LEVEL_MEDIAN_H_
