#include "app/discovery.h"

#include <climits>
#include <cstdio>
#include <string>

#include "app/frame_names.h"
#include "app/settings.h"

int discoverFrames() {
  int count = 0;
  while (count < INT_MAX) {
    const long long frameNumber = static_cast<long long>(count) * FRAME_SKIP;
    if (frameNumber > INT_MAX) break;
    const std::string name = laserImageName(static_cast<int>(frameNumber));
    std::fprintf(stderr, "Checking %s\r", name.c_str());
    FILE* file = std::fopen(name.c_str(), "r");
    if (file == nullptr) break;
    std::fclose(file);
    ++count;
  }
  std::fprintf(stderr, "\nProcessing %d frames...\n", count);
  return count;
}
