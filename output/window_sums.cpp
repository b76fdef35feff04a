#include "output/window_sums.h"

#include <cstdint>
#include <new>

#include "app/settings.h"
#include "profile/laser_profile.h"

int vertexGroups(int frameCount) { return frameCount / HORIZ_AVG; }

size_t windowSumCount(int npoints, int frameCount, bool* fits) {
  *fits = true;
  const int groups = vertexGroups(frameCount);
  const int rowGroups = npoints / VERT_AVG;
  if (groups <= 0 || rowGroups <= 0) return 0;
  const size_t windows = static_cast<size_t>(rowGroups) * PROFILE_FIELDS;
  if (static_cast<size_t>(groups) > SIZE_MAX / sizeof(float) / windows) {
    *fits = false;
    return 0;
  }
  return static_cast<size_t>(groups) * windows;
}

std::unique_ptr<float[]> newWindowSums(int npoints, int frameCount) {
  bool fits = false;
  const size_t count = windowSumCount(npoints, frameCount, &fits);
  if (!fits) return nullptr;
  return std::unique_ptr<float[]>(new (std::nothrow) float[count == 0 ? 1 : count]());
}

void addToWindowSums(const float* profile, int frameIndex, int npoints, int frameCount,
                     float* sums) {
  const int g = frameIndex / HORIZ_AVG;
  if (g >= vertexGroups(frameCount)) return;
  const int rowGroups = npoints / VERT_AVG;
  float* window = sums + static_cast<size_t>(g) * static_cast<size_t>(rowGroups) * PROFILE_FIELDS;
  for (int r = 0; r < rowGroups; ++r, window += PROFILE_FIELDS) {
    for (int l = 0; l < VERT_AVG; ++l) {
      const float* point = profile + (static_cast<size_t>(r) * VERT_AVG + l) * PROFILE_FIELDS;
      for (int j = 0; j < PROFILE_FIELDS; ++j) window[j] += point[j];
    }
  }
}
