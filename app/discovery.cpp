#include "app/discovery.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "scan/frame_names.h"

int discoverFrames(int frameSkip) {
  int count = 0;
  while (count < INT_MAX) {
    const long long frameNumber = static_cast<long long>(count) * frameSkip;
    if (frameNumber > INT_MAX) break;
    const std::string name = laserImageName(static_cast<int>(frameNumber));
    std::fprintf(stderr, "Checking %s\r", name.c_str());
    // Without O_NONBLOCK, opening a FIFO named like a frame would wait for a
    // writer that never comes.
    const int file = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) break;
    close(file);
    ++count;
  }
  std::fprintf(stderr, "\nProcessing %d frames...\n", count);
  return count;
}
