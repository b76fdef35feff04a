// libFuzzer target: arbitrary bytes as a command line (arguments separated by
// NUL bytes) through parseSettings, and, when the settings are accepted, a
// small scan of three frames through the frame extraction, the window sums
// and the PLY writer with those settings. Every setting the parser lets
// through must be safe for the rest of the program.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "output/ply_header.h"
#include "output/window_sums.h"
#include "profile/laser_profile.h"
#include "scan/parse_settings.h"

namespace {

// A small laser frame with a stripe across it, standing in for any picture,
// handed to the extraction row by row as the decoder would.
JPEGOutcome stripeFrame(const char* name, JPEGRowSink* sink, std::string* log,
                        std::string* fatalError) {
  fatalError->clear();
  const size_t width = 7, height = 5;
  if (!sink->start(width, height, name, log)) return JPEGOutcome::REFUSED;
  const size_t bytes = sink->pixelBytes();
  for (size_t y = 0; y < height; ++y) {
    if (!sink->wants(y)) continue;
    unsigned char* row = sink->rowBuffer(y);
    std::memset(row, 0, width * bytes);
    std::memset(row + (y * 3) % width * bytes, 255, 3);
    sink->rowDone(y);
  }
  return JPEGOutcome::LOADED;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // argv[0], then one argument per NUL-separated piece.
  std::vector<std::string> args = {"quorvellintax", ""};
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\0') {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  if (size == 0) args.pop_back();
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);

  const ParsedSettings parsed = parseSettings(static_cast<int>(args.size()), argv.data());
  if (!parsed.error.empty()) return 0;
  const ScanSettings& settings = parsed.settings;

  const int frameCount = 3;
  std::vector<FrameProfile> frames;
  for (int i = 0; i < frameCount; ++i) {
    frames.push_back(processRawFrame("laser", "color", i, frameCount, settings, stripeFrame));
    if (frames.back().points.size() != frames.front().points.size()) std::abort();
  }
  WindowSums sums(settings, frameCount, static_cast<int>(frames.front().points.size()));
  if (!sums.allocated()) return 0;
  for (int i = 0; i < frameCount; ++i)
    sums.addFrame(i, frames[static_cast<size_t>(i)].points.data());
  static FILE* sink = std::fopen("/dev/null", "w");
  if (sink == nullptr) std::abort();
  writePlyHeader(sums.vertexCount(), sink);
  std::string text;
  for (int g = 0; g < sums.groups(); ++g) sums.formatGroup(g, &text);
  std::fputs(text.c_str(), sink);
  return 0;
}
