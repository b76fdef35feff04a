#include "scan/frame_names.h"

#include <cstdio>

namespace {

// Room for "a", a sign, the ten digits of any int, ".jpg" and the NUL.
constexpr size_t kNameSize = 24;

std::string formatName(const char* pattern, int frameNumber) {
  char name[kNameSize];
  std::snprintf(name, sizeof name, pattern, frameNumber);
  return name;
}

}  // namespace

std::string laserImageName(int frameNumber) { return formatName("%08d.jpg", frameNumber); }

std::string colorImageName(int frameNumber) { return formatName("a%08d.jpg", frameNumber); }
