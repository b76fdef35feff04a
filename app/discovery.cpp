#include "app/discovery.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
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
    if (file < 0) {
      // Only a frame that is not there ends the scan: one that is there but
      // cannot be opened would make a scan with a hole look like a shorter
      // one, with every frame's angle wrong.
      const int error = errno;
      if (error == ENOENT) break;
      std::fprintf(stderr, "quorvellintax: cannot open laser image %s: %s\n", name.c_str(),
                   std::strerror(error));
      return -1;
    }
    close(file);
    ++count;
  }
  std::fprintf(stderr, "\nProcessing %d frames...\n", count);
  return count;
}
