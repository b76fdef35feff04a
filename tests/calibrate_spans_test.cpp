// The pixels that readJPEG hands to a sink that looks at a span of each row
// (the calibration's color image: the pixels around each row's stripe),
// against the full decode of the same file: every sampling the writer has,
// baseline and progressive, odd and tiny sizes, spans at the picture's edges,
// narrow and wide, rows left out, and cut files (decoded a second time with
// the C code's arithmetic). The rows are cropped to the spans' union, whose
// edges the smooth chroma upsampling treats as the picture's, so spans that
// end right at an MCU's edge are among them. A sink that takes lumas gets a
// YCbCr picture's Y as libjpeg decodes it alone, and the pixels of any other.
#include <gtest/gtest.h>
#include <jpeglib.h>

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
// with each row buffer filled with a pattern before the decoder writes it;
// of a sink that takes lumas, the lumas where the decoder hands them.
class SpanSink : public JPEGRowSink {
 public:
  SpanSink(const SpanRule& rule, unsigned seed, size_t bytes, bool takeLuma = false)
      : rule(rule), seed(seed), bytes(bytes), takeLuma(takeLuma) {}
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
      if (luma) {
        pixels[y].push_back(buffer[x]);
      } else {
        pixels[y].insert(pixels[y].end(), &buffer[x * bytes], &buffer[x * bytes] + 3);
      }
    }
  }
  bool takesLuma() const override { return takeLuma; }
  void lumaRows(bool lumaOnly) override { luma = lumaOnly; }
  bool pixelSpanPerRow() const override { return true; }
  void wantedSpan(size_t y, size_t* first, size_t* last) const override {
    *first = rule.first(seed, y, width);
    *last = rule.length == 0 ? SIZE_MAX : *first + rule.length;
  }

  size_t width = 0, height = 0;
  bool luma = false;  // the last start's rows came as lumas
  std::vector<std::vector<unsigned char>> pixels;

 private:
  const SpanRule& rule;
  const unsigned seed;
  const size_t bytes;
  const bool takeLuma;
  std::vector<unsigned char> buffer;
};

// The picture's Y plane as libjpeg decodes a YCbCr file to grayscale, row by
// row, its warnings ignored.
std::vector<std::vector<unsigned char>> lumaPlane(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return {};
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  err.emit_message = [](j_common_ptr, int) {};
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(&cinfo);
  std::vector<std::vector<unsigned char>> rows(cinfo.output_height,
                                               std::vector<unsigned char>(cinfo.output_width));
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = rows[cinfo.output_scanline].data();
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
  return rows;
}

// Writes the raster as a JPEG coded in RGB, not YCbCr: it has no luma of
// its own.
void writeRgbCoded(const std::string& path, int width, int height,
                   const std::vector<unsigned char>& raster) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, JCS_RGB);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(&raster[cinfo.next_scanline * 3 * width]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(file);
}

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
    const std::vector<std::vector<unsigned char>> lumas = lumaPlane(path);
    for (const SpanRule& rule : rules) {
      for (const size_t bytes : {size_t{3}, size_t{4}}) {
        for (const bool takeLuma : {false, true}) {
          SCOPED_TRACE(std::to_string(p.width) + " x " + std::to_string(p.height) + " " +
                       std::to_string(p.subsampling) + (p.progressive ? " progressive" : "") +
                       (p.cutAt > 0 ? " cut" : "") + ", " + rule.what + ", " +
                       std::to_string(bytes) + " bytes a pixel" + (takeLuma ? ", lumas" : ""));
          SpanSink sink(rule, seed, bytes, takeLuma);
          std::string log, fatal;
          ASSERT_EQ(readJPEG(path.c_str(), &sink, JPEG::MAX_PIXELS, &log, &fatal),
                    JPEGOutcome::LOADED)
              << fatal;
          EXPECT_EQ(log, fullLog);
          ASSERT_EQ(sink.width, static_cast<size_t>(p.width));
          // An intact picture comes as lumas; a cut one is made again from
          // its coefficients, in pixels.
          if (p.cutAt == 0) {
            EXPECT_EQ(sink.luma, takeLuma);
          }
          for (size_t y = 0; y < sink.height; ++y) {
            if (!sink.wants(y)) continue;
            size_t first = 0, last = SIZE_MAX;
            sink.wantedSpan(y, &first, &last);
            last = std::min(last, static_cast<size_t>(p.width));
            const unsigned char* row = full.getRow(static_cast<int>(y));
            const std::vector<unsigned char> expected =
                sink.luma
                    ? std::vector<unsigned char>(lumas[y].begin() + first, lumas[y].begin() + last)
                    : std::vector<unsigned char>(row + 3 * first, row + 3 * last);
            ASSERT_EQ(sink.pixels[y], expected) << "row " << y;
          }
        }
      }
    }
  }
}

// A picture coded in RGB has no luma of its own: a sink that takes lumas
// gets its pixels.
TEST(CalibrateSpans, RgbCodedPictureGivesPixels) {
  TempDir dir;
  const std::string path = dir.file("scene.jpg");
  const int width = 97, height = 40;
  writeRgbCoded(path, width, height, photoRaster(width, height, 7));
  JPEG full;
  ASSERT_TRUE(full.load(path.c_str()));
  const SpanRule rule = {"97 pixels around random columns", randomColumn, 97};
  SpanSink sink(rule, 3, 4, true);
  std::string log, fatal;
  ASSERT_EQ(readJPEG(path.c_str(), &sink, JPEG::MAX_PIXELS, &log, &fatal), JPEGOutcome::LOADED)
      << fatal;
  EXPECT_FALSE(sink.luma);
  for (size_t y = 0; y < sink.height; ++y) {
    if (!sink.wants(y)) continue;
    size_t first = 0, last = 0;
    sink.wantedSpan(y, &first, &last);
    last = std::min(last, static_cast<size_t>(width));
    const unsigned char* row = full.getRow(static_cast<int>(y));
    ASSERT_EQ(sink.pixels[y], std::vector<unsigned char>(row + 3 * first, row + 3 * last))
        << "row " << y;
  }
}
