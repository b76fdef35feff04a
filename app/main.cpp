// quorvellintax: turns the numbered laser and color frames of a turntable scan
// in the working directory into a coloured point cloud, written as an ASCII
// PLY file on standard output.
#include <cstdio>
#include <string>

#include "app/discovery.h"
#include "app/frame_loop.h"
#include "app/settings.h"

int main(int argc, char** argv) {
  std::string error;
  if (!parseSettings(argc, argv, &error)) {
    std::fprintf(stderr, "quorvellintax: %s\n", error.c_str());
    return EXIT_BAD_SETTING;
  }
  return runFrames(discoverFrames());
}
