#include "output/window_sums.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The value to print: a NaN without its sign bit. Which sign the NaN of an
// invalid operation (infinity times 0) gets is the processor's choice, set
// on x86-64 and clear on ARM, and "%f" would show it as "-nan" or "nan".
float printable(float value) {
  return std::isnan(value) ? std::numeric_limits<float>::quiet_NaN() : value;
}

}  // namespace

WindowSums::WindowSums(const ScanSettings& settings, int frameCount, int rows)
    : horizAvg(settings.HORIZ_AVG),
      vertAvg(settings.VERT_AVG),
      windowPoints(settings.windowPoints) {
  const int groups = frameCount / horizAvg;
  const int rowGroups = rows / vertAvg;
  size_t windows = 0;
  if (groups > 0 && rowGroups > 0) {
    if (static_cast<size_t>(groups) >
        SIZE_MAX / sizeof(ProfilePoint) / static_cast<size_t>(rowGroups)) {
      return;  // more than memory can address
    }
    windows = static_cast<size_t>(groups) * static_cast<size_t>(rowGroups);
  }
  sums.reset(new (std::nothrow) ProfilePoint[windows == 0 ? 1 : windows]());
  if (sums == nullptr) return;
  frameGroups = groups > 0 ? groups : 0;
  rowGroupCount = rowGroups > 0 ? rowGroups : 0;
}

void WindowSums::addFrame(int frameIndex, const ProfilePoint* points) {
  const int g = frameIndex / horizAvg;
  if (g >= frameGroups) return;
  ProfilePoint* window = sums.get() + static_cast<size_t>(g) * static_cast<size_t>(rowGroupCount);
  for (int r = 0; r < rowGroupCount; ++r, ++window) {
    for (int l = 0; l < vertAvg; ++l) {
      const ProfilePoint& point =
          points[static_cast<size_t>(r) * static_cast<size_t>(vertAvg) + static_cast<size_t>(l)];
      window->x += point.x;
      window->y += point.y;
      window->z += point.z;
      window->red4 += point.red4;
      window->green4 += point.green4;
      window->blue4 += point.blue4;
    }
  }
}

int windowColour(float quarterSum, float points) {
  float value = quarterSum * 4 / points;
  if (value > 255) value = 255;
  if (!(value > 0)) value = 0;
  return static_cast<int>(value);
}

void WindowSums::formatGroup(int g, std::string* text) const {
  const float points = windowPoints;
  const ProfilePoint* sum =
      sums.get() + static_cast<size_t>(g) * static_cast<size_t>(rowGroupCount);
  for (int r = 0; r < rowGroupCount; ++r, ++sum) {
    const float x = printable(sum->x / points);
    const float y = printable(sum->y / points);
    const float z = printable(sum->z / points);
    const int red = windowColour(sum->red4, points);
    const int green = windowColour(sum->green4, points);
    const int blue = windowColour(sum->blue4, points);
    // As "%f %f %f %f %f 0.000000 %i %i %i\n" writes them: to_chars in fixed
    // notation with 6 decimals formats a value exactly as printf's "%f"
    // does, and several times faster. Five floats of at most 47 characters
    // ("%f" of -FLT_MAX) and three bytes fit the line.
    char line[512];
    char* end = line;
    for (const float value : {x, y, z, x, y}) {
      end = std::to_chars(end, line + sizeof line, static_cast<double>(value),
                          std::chars_format::fixed, 6)
                .ptr;
      *end++ = ' ';
    }
    std::memcpy(end, "0.000000", 8);
    end += 8;
    for (const int colour : {red, green, blue}) {
      *end++ = ' ';
      end = std::to_chars(end, line + sizeof line, colour).ptr;
    }
    *end++ = '\n';
    text->append(line, static_cast<size_t>(end - line));
  }
}
