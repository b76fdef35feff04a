#include "profile/level_median.h"

#include <cstdint>

namespace {

// Each value becomes a distinct 16-bit key, value x 32 + its place, so that
// a value's rank is the count of keys below its own; the keys are offset to
// fit int16_t (SSE2 and NEON compare those 8 at a time), and the places
// beyond count get keys above every value's.
constexpr int kPlaces = 32;
static_assert((LEVEL_MEDIAN_TOP + 1) * kPlaces <= 65536 - kPlaces, "keys fit 16 bits");
static_assert(LEVEL_MEDIAN_COUNT <= kPlaces, "a place for every value");

template <int N>
int twiceMedianOf(const int* values, size_t count) {
  int16_t key[N];
  for (int i = 0; i < N; ++i) {
    const int k = static_cast<size_t>(i) < count ? values[i] * kPlaces + i : 65535 - i;
    key[i] = static_cast<int16_t>(k - 32768);
  }
  const int lower = static_cast<int>((count - 1) / 2), upper = static_cast<int>(count / 2);
  int sum = 0;
  for (int i = 0; i < N; ++i) {
    int16_t rank = 0;
    for (int j = 0; j < N; ++j) rank = static_cast<int16_t>(rank + (key[j] < key[i]));
    sum += ((rank == lower) + (rank == upper)) * ((key[i] + 32768) / kPlaces);
  }
  return sum;
}

}  // namespace

int twiceMedian(const int* values, size_t count) {
  return count <= 16 ? twiceMedianOf<16>(values, count) : twiceMedianOf<32>(values, count);
}
