// The pixels that readJPEG hands to a sink that looks at a span of each row
// (the calibration's color image: the pixels around each row's stripe),
// against the full decode of the same file: every sampling the writer has,
// baseline and progressive, odd and tiny sizes, spans at the picture's edges,
// narrow and wide, rows left out, and cut files (decoded a second time with
// the C code's arithmetic). The rows are cropped to the spans' union, whose
// edges the smooth chroma upsampling treats as the picture's, so spans that
// end right at an MCU's edge are among them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "image/jpeg.h"
#include "tests/test_support.h"

namespace {

// Each wanted row's span: columns first .. last - 1, from a seed, the row
// and the width.
struct SpanRule {
  const char* what;
  size_t (*first)(unsigned seed, size_t y, size_t width);
  size_t length;  // 0: up to the width
};

size_t randomColumn(unsigned seed, size_t y, size_t width) {
  unsigned state = (seed + 1) * 2246822519u ^ static_cast<unsigned>(y) * 3266489917u;
  state ^= state >> 15;
  state *= 2654435761u;
  return (state >> 8) % width;
}
size_t atLeft(unsigned, size_t, size_t) { return 0; }
size_t nearRight(unsigned, size_t y, size_t width) {
  return width > 3 + y % 5 ? width - 3 - y % 5 : 0;
}
// Within the middle third of the row, so that the rows are cropped, from an
// MCU's edge (a multiple of 16) less 5, so that the crop comes close.
size_t inBand(unsigned seed, size_t y, size_t width) {
  const size_t column = (width / 3 + randomColumn(seed, y, width / 3 + 1)) / 16 * 16;
  return column >= 5 ? column - 5 : 0;
}

// Keeps the wanted pixels of each wanted row (every third row left out),
// with each row buffer filled with a pattern before the decoder writes it.
class SpanSink : public JPEGRowSink {
 public:
  SpanSink(const SpanRule& rule, unsigned seed, size_t bytes)
      : rule(rule), seed(seed), bytes(bytes) {}
  bool start(size_t w, size_t h, const char*, std::string*) override {
    width = w;
    height = h;
    buffer.assign(w * bytes, 0);
    pixels.assign(h, {});
    return true;
  }
  size_t pixelBytes() const override { return bytes; }
  bool wants(size_t y) const override { return y % 3 != 1; }
  unsigned char* rowBuffer(size_t) override {
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<unsigned char>(0x5a ^ i);
    return buffer.data();
  }
  void rowDone(size_t y) override {
    size_t first = 0, last = 0;
    wantedSpan(y, &first, &last);
    pixels[y].clear();
    for (size_t x = first; x < last && x < width; ++x) {
      pixels[y].insert(pixels[y].end(), &buffer[x * bytes], &buffer[x * bytes] + 3);
    }
  }
  bool pixelSpanPerRow() const override { return true; }
  void wantedSpan(size_t y, size_t* first, size_t* last) const override {
    *first = rule.first(seed, y, width);
    *last = rule.length == 0 ? SIZE_MAX : *first + rule.length;
  }

  size_t width = 0, height = 0;
  std::vector<std::vector<unsigned char>> pixels;

 private:
  const SpanRule& rule;
  const unsigned seed;
  const size_t bytes;
  std::vector<unsigned char> buffer;
};

struct Picture {
  int width, height, subsampling;
  bool progressive;
  int quality;
  long cutAt;  // bytes kept of the file, 0 for all
};

}  // namespace

TEST(CalibrateSpans, SpanPixelsAreTheFullDecodes) {
  const Picture pictures[] = {
      {640, 48, 420, false, 90, 0},  {97, 61, 420, false, 70, 0}, {97, 61, 422, false, 90, 0},
      {131, 40, 444, false, 95, 0},  {75, 33, 440, false, 80, 0}, {150, 22, 411, false, 90, 0},
      {203, 45, 420, true, 85, 0},   {203, 45, 422, true, 60, 0}, {9, 7, 420, false, 90, 0},
      {33, 17, 422, false, 90, 0},   {17, 70, 420, false, 90, 0}, {320, 40, 420, false, 90, 2500},
      {320, 40, 422, true, 90, 3000}};
  const SpanRule rules[] = {
      {"97 pixels around random columns", randomColumn, 97},
      {"single pixels", randomColumn, 1},
      {"from the left edge", atLeft, 20},
      {"up to the right edge", nearRight, 0},
      {"in the middle third", inBand, 21},
  };
  TempDir dir;
  unsigned seed = 0;
  for (const Picture& p : pictures) {
    const std::string path = dir.file("scene.jpg");
    JpegOptions options;
    options.quality = p.quality;
    options.subsampling = p.subsampling;
    options.progressive = p.progressive;
    writeFrame(path, p.width, p.height, photoRaster(p.width, p.height, ++seed), 3, options);
    if (p.cutAt > 0) {
      const std::string whole = readText(path);
      ASSERT_GT(whole.size(), static_cast<size_t>(p.cutAt));
      writeText(path, whole.substr(0, static_cast<size_t>(p.cutAt)));
    }
    JPEG full;
    std::string fullLog;
    full.setLog(&fullLog);
    ASSERT_TRUE(full.load(path.c_str()));
    for (const SpanRule& rule : rules) {
      for (const size_t bytes : {size_t{3}, size_t{4}}) {
        SCOPED_TRACE(std::to_string(p.width) + " x " + std::to_string(p.height) + " " +
                     std::to_string(p.subsampling) + (p.progressive ? " progressive" : "") +
                     (p.cutAt > 0 ? " cut" : "") + ", " + rule.what + ", " + std::to_string(bytes) +
                     " bytes a pixel");
        SpanSink sink(rule, seed, bytes);
        std::string log, fatal;
        ASSERT_EQ(readJPEG(path.c_str(), &sink, JPEG::MAX_PIXELS, &log, &fatal),
                  JPEGOutcome::LOADED)
            << fatal;
        EXPECT_EQ(log, fullLog);
        ASSERT_EQ(sink.width, static_cast<size_t>(p.width));
        for (size_t y = 0; y < sink.height; ++y) {
          if (!sink.wants(y)) continue;
          size_t first = 0, last = 0;
          sink.wantedSpan(y, &first, &last);
          const unsigned char* row = full.getRow(static_cast<int>(y));
          const std::vector<unsigned char> expected(
              row + 3 * first, row + 3 * std::min(last, static_cast<size_t>(p.width)));
          ASSERT_EQ(sink.pixels[y], expected) << "row " << y;
        }
      }
    }
  }
}
