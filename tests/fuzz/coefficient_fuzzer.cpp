// libFuzzer target: arbitrary bytes as a colour image, read for one pixel per
// row as the frame extraction reads its colour images (from the coefficients
// where readJPEG can) and decoded whole, row by row. Both must give the same
// outcome, the same messages and the same pixels. The library runs its C code
// here (JSIMD_FORCENONE=1), which the pixels from the coefficients follow for
// the out-of-range coefficients of damaged files too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/jpeg.h"
#include "tests/fuzz/frame_file.h"

namespace {

// Pictures beyond this are refused, to keep the fuzzer fast.
constexpr size_t FUZZ_MAX_PIXELS = size_t{1} << 20;

void check(bool condition, const char* what) { ::check(condition, "coefficient_fuzzer", what); }

// One pixel of every row: the edges and columns spread by the row and a
// value taken from the input.
class OnePixelSink : public JPEGRowSink {
 public:
  explicit OnePixelSink(unsigned salt) : salt(salt) {}
  bool start(size_t w, size_t h, const char*, std::string*) override {
    width = w;
    height = h;
    row.assign(w * 4, 0);
    pixels.assign(h * 3, 0);
    return true;
  }
  size_t pixelBytes() const override { return 4; }
  unsigned char* rowBuffer(size_t) override { return row.data(); }
  void rowDone(size_t y) override {
    const size_t x = wantedColumn(y);
    if (x < width) std::memcpy(&pixels[y * 3], &row[x * 4], 3);
  }
  bool onePixelPerRow() const override { return true; }
  size_t wantedColumn(size_t y) const override {
    switch ((y + salt) % 4) {
      case 0:
        return 0;
      case 1:
        return width - 1;
      default:
        return (y * 2654435761u + salt) % width;
    }
  }

  size_t width = 0, height = 0;
  std::vector<unsigned char> pixels;  // each row's pixel, RGB

 private:
  unsigned salt;
  std::vector<unsigned char> row;
};

// The whole picture, kept row by row.
class WholeSink : public JPEGRowSink {
 public:
  bool start(size_t w, size_t h, const char*, std::string*) override {
    width = w;
    height = h;
    raster.assign(w * h * 3, 0);
    return true;
  }
  unsigned char* rowBuffer(size_t y) override { return &raster[y * width * 3]; }
  void rowDone(size_t) override {}

  size_t width = 0, height = 0;
  std::vector<unsigned char> raster;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("JSIMD_FORCENONE", "1", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  writeFrameFile(data, size);
  const unsigned salt = size > 0 ? data[size / 2] : 0;
  OnePixelSink pixels(salt);
  WholeSink whole;
  std::string pixelLog, pixelFatal, wholeLog, wholeFatal;
  const JPEGOutcome pixelOutcome =
      readJPEG(framePath().c_str(), &pixels, FUZZ_MAX_PIXELS, &pixelLog, &pixelFatal);
  const JPEGOutcome wholeOutcome =
      readJPEG(framePath().c_str(), &whole, FUZZ_MAX_PIXELS, &wholeLog, &wholeFatal);
  check(pixelOutcome == wholeOutcome, "another outcome");
  check(pixelLog == wholeLog, "other messages");
  check(pixelFatal == wholeFatal, "another fatal error");
  if (pixelOutcome != JPEGOutcome::LOADED) return 0;
  check(pixels.width == whole.width && pixels.height == whole.height, "another size");
  for (size_t y = 0; y < whole.height; ++y) {
    const size_t x = pixels.wantedColumn(y);
    check(std::memcmp(&pixels.pixels[y * 3], &whole.raster[(y * whole.width + x) * 3], 3) == 0,
          "another pixel");
  }
  return 0;
}
