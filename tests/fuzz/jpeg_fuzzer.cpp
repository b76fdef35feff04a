// libFuzzer target: arbitrary bytes as a frame file, loaded whole by
// JPEG::load and run through the frame extraction, row by row, as the
// program does with every frame. Fatal decoder errors come back and the
// fuzzer goes on. Checks the loader's promises: a failed load leaves the
// image as it was, a loaded image is within the pixel limit, a fatal error
// has a message; and the extraction's: one point per row of a loaded laser
// image, none otherwise.
#include <cstddef>
#include <cstdint>
#include <string>

#include "image/jpeg.h"
#include "profile/laser_profile.h"
#include "tests/fuzz/frame_file.h"

namespace {

// Frames beyond this are refused: the limit's own code path is the same at
// any size, and small rasters keep the fuzzer fast.
constexpr size_t FUZZ_MAX_PIXELS = size_t{1} << 22;

void check(bool condition, const char* what) { ::check(condition, "jpeg_fuzzer", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  writeFrameFile(data, size);
  JPEG laser;
  laser.setMaxPixels(FUZZ_MAX_PIXELS);
  const bool loaded = laser.load(framePath().c_str());
  if (loaded) {
    check(laser.getFatalError().empty(), "fatal error after a successful load");
    check(laser.getWidth() > 0 && laser.getHeight() > 0, "loaded image without pixels");
    check(static_cast<size_t>(laser.getWidth()) * static_cast<size_t>(laser.getHeight()) <=
              FUZZ_MAX_PIXELS,
          "loaded image beyond the pixel limit");
  } else {
    check(laser.getWidth() == 0 && laser.getHeight() == 0, "failed load changed the image");
  }
  if (!laser.getFatalError().empty()) {
    check(!loaded, "fatal error after a successful load");
  }

  // The frame with itself as color image, and with a color image that does
  // not exist: every pixel read must stay within its row.
  const PictureReader read = [](const char* name, JPEGRowSink* sink, std::string* log,
                                std::string* fatalError) {
    return readJPEG(name, sink, FUZZ_MAX_PIXELS, log, fatalError);
  };
  const ScanSettings settings = defaultScanSettings();
  const size_t rows = loaded ? static_cast<size_t>(laser.getHeight()) : 0;
  const FrameProfile same =
      processRawFrame(framePath().c_str(), framePath().c_str(), 1, 3, settings, read);
  check(same.points.size() == rows, "row count other than the laser height");
  check(same.fatalError == laser.getFatalError(), "another fatal error than the loader's");
  const FrameProfile black =
      processRawFrame(framePath().c_str(), "/nonexistent/a.jpg", 0, 1, settings, read);
  check(black.points.size() == rows, "row count other than the laser height");
  return 0;
}
