// quorvellintax: turns the numbered laser and color frames of a turntable scan
// in the working directory into a coloured point cloud, written as an ASCII
// PLY file on standard output.
#include <fcntl.h>

#include <cstdio>
#include <string>

#include "app/discovery.h"
#include "app/frame_loop.h"
#include "app/processors.h"
#include "app/settings.h"

int main(int argc, char** argv) {
  // With standard output closed, the first frame opened would take its
  // descriptor; say so before any work.
  if (fcntl(1, F_GETFD) == -1) {
    std::fputs("quorvellintax: standard output is closed\n", stderr);
    return EXIT_RUN_FAILED;
  }
  std::string error;
  if (!parseSettings(argc, argv, &error)) {
    std::fprintf(stderr, "quorvellintax: %s\n", error.c_str());
    return EXIT_BAD_SETTING;
  }
  const int frames = discoverFrames();
  return runFrames(frames, usableProcessorCount());
}
