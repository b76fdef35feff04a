#include "scan/frame_count.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "scan/frame_names.h"

FrameCount countScanFrames(int frameSkip, const std::function<void(const std::string&)>& trying) {
  FrameCount count;
  while (count.frames < INT_MAX) {
    const long long frameNumber = static_cast<long long>(count.frames) * frameSkip;
    if (frameNumber > INT_MAX) break;
    const std::string name = laserImageName(static_cast<int>(frameNumber));
    if (trying) trying(name);
    // Without O_NONBLOCK, opening a FIFO named like a frame would wait for a
    // writer that never comes.
    const int file = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
      const int error = errno;
      if (error != ENOENT) {
        count.openError = error;
        count.failedName = name;
      }
      break;
    }
    close(file);
    ++count.frames;
  }
  return count;
}
