/*
 * Keeps the fuzz input in one memory-backed file, rewritten for every run, for readers that take a
 * path.
 */
#include "tests/fuzz/frame_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

const std::string& framePath() {
  static const std::string path = [] {
    // Never closed: the path names this descriptor.
    const int fd = memfd_create("frame.jpg", 0);
    if (fd < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    return "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

void writeFrameFile(const uint8_t* data, size_t size) {
  // Opening truncates, so a shorter input keeps no tail of the last.
  FILE* file = std::fopen(framePath().c_str(), "wb");
  // Buffered bytes may fail only at fclose.
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    std::perror(framePath().c_str());
    std::abort();
  }
}

void check(bool condition, const char* target, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
  }
}
