#include "output/ply_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/settings.h"
#include "output/window_sums.h"
#include "profile/laser_profile.h"

namespace {

const char kHeaderStart[] =
    "ply\n"
    "format ascii 1.0\n"
    "comment Made with Quorvellintax!\n";
const char kHeaderEnd[] =
    "property float x\n"
    "property float y\n"
    "property float z\n"
    "property float nx\n"
    "property float ny\n"
    "property float nz\n"
    "property uchar red\n"
    "property uchar green\n"
    "property uchar blue\n"
    "end_header\n";

// The value to print: a NaN without its sign bit. Which sign the NaN of an
// invalid operation (infinity times 0) gets is the processor's choice, set
// on x86-64 and clear on ARM, and "%f" would show it as "-nan" or "nan".
float printable(float value) {
  return std::isnan(value) ? std::numeric_limits<float>::quiet_NaN() : value;
}

}  // namespace

int windowColour(float quarterSum, float points) {
  float value = quarterSum * 4 / points;
  if (value > 255) value = 255;
  if (!(value > 0)) value = 0;
  return static_cast<int>(value);
}

void writePlyHeader(int npoints, int frameCount, FILE* out) {
  const long long vertices =
      static_cast<long long>(vertexGroups(frameCount)) * (npoints / VERT_AVG);
  std::fputs(kHeaderStart, out);
  std::fprintf(out, "element vertex %lld\n", vertices);
  std::fputs(kHeaderEnd, out);
}

void formatVertexGroup(int g, int npoints, const float* sums, std::string* text) {
  const int rowGroups = npoints / VERT_AVG;
  // The window size is at most frameCount * npoints, so it fits in 64 bits.
  const float points = static_cast<float>(static_cast<long long>(HORIZ_AVG) * VERT_AVG);
  for (int r = 0; r < rowGroups; ++r) {
    const float* sum =
        sums + (static_cast<size_t>(g) * static_cast<size_t>(rowGroups) + static_cast<size_t>(r)) *
                   PROFILE_FIELDS;
    const float x = printable(sum[0] / points);
    const float y = printable(sum[1] / points);
    const float z = printable(sum[2] / points);
    const int red = windowColour(sum[3], points);
    const int green = windowColour(sum[4], points);
    const int blue = windowColour(sum[5], points);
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

bool outputFrames(int npoints, int frameCount, const float* const* frames, FILE* out) {
  const std::unique_ptr<float[]> sums = newWindowSums(npoints, frameCount);
  if (sums == nullptr) return false;
  for (int i = 0; i < frameCount; ++i) {
    addToWindowSums(frames[i], i, npoints, frameCount, sums.get());
  }
  writePlyHeader(npoints, frameCount, out);
  std::string text;
  for (int g = 0; g < vertexGroups(frameCount); ++g) {
    text.clear();
    formatVertexGroup(g, npoints, sums.get(), &text);
    std::fputs(text.c_str(), out);
  }
  return true;
}
