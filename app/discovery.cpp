#include "app/discovery.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "scan/frame_count.h"

int discoverFrames(int frameSkip) {
  const FrameCount count = countScanFrames(
      frameSkip, [](const std::string& name) { std::fprintf(stderr, "Checking %s\r", name.c_str()); });
  if (count.openError != 0) {
    std::fprintf(stderr, "quorvellintax: cannot open laser image %s: %s\n",
                 count.failedName.c_str(), std::strerror(count.openError));
    return -1;
  }
  std::fprintf(stderr, "\nProcessing %d frames...\n", count.frames);
  return count.frames;
}
