// The pixels that readJPEG computes from a colour picture's coefficients for
// a sink that looks at one pixel per row, against libjpeg's full decode of the
// same file: every pixel of small pictures and the edges and random columns
// of larger ones, over every sampling the writer has, progressive and
// arithmetic coding, restart markers, qualities 30 to 100, tiny and odd sizes,
// and cut and garbled files, with the same messages. The tests also check
// which way each picture went (its pixels alone, or every row decoded), so
// that a picture silently decoded in full does not pass for an exact one.
//
// A damaged file's out-of-range coefficients make the library's SIMD inverse
// DCT differ from its C code, which the pixels here follow on every machine.
// The full decode of a damaged file is made again with the C code's
// arithmetic too (readJPEG does so for every file it warns about), so the
// pixels of damaged files are compared with it as well; the tests also run
// under JSIMD_FORCENONE=1, where the library runs its C code throughout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/jpeg.h"
#include "tests/test_support.h"

namespace {

// Which columns of each row the sink asks for.
using ColumnRule = std::function<size_t(size_t read, size_t y, size_t width)>;

// Asks for one column per wanted row, and keeps the pixel there. The row
// buffer is filled with a pattern before each row, so that a row written in
// full (a picture decoded row by row) shows.
class OnePixelSink : public JPEGRowSink {
 public:
  OnePixelSink(size_t bytes, size_t read, ColumnRule columns, size_t rowStep)
      : bytes(bytes), read(read), columns(std::move(columns)), rowStep(rowStep) {}
  bool start(size_t w, size_t h, const char*, std::string*) override {
    width = w;
    height = h;
    buffer.assign(w * bytes, 0);
    pixels.assign(h, {});
    rowsDone = 0;  // a damaged picture is handed over again
    return true;
  }
  size_t pixelBytes() const override { return bytes; }
  bool wants(size_t y) const override { return y % rowStep == 0; }
  unsigned char* rowBuffer(size_t) override {
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<unsigned char>(0xa5 ^ i);
    return buffer.data();
  }
  void rowDone(size_t y) override {
    const size_t x = wantedColumn(y);
    if (x < width) pixels[y].assign(buffer.begin() + x * bytes, buffer.begin() + x * bytes + 3);
    for (size_t i = 0; i < buffer.size(); ++i) {
      if (i / bytes != x && buffer[i] != static_cast<unsigned char>(0xa5 ^ i)) wholeRows = true;
    }
    ++rowsDone;
  }
  bool onePixelPerRow() const override { return true; }
  size_t wantedColumn(size_t y) const override { return columns(read, y, width); }

  size_t width = 0, height = 0, rowsDone = 0;
  bool wholeRows = false;  // some row came in full
  std::vector<std::vector<unsigned char>> pixels;

 private:
  size_t bytes, read;
  ColumnRule columns;
  size_t rowStep;
  std::vector<unsigned char> buffer;
};

struct ColumnSet {
  const char* name;
  size_t reads;  // 0: as many as the picture is wide
  ColumnRule rule;
};

size_t randomColumn(size_t read, size_t y, size_t width) {
  unsigned state = static_cast<unsigned>(read * 7919 + y * 104729 + 17);
  state ^= state >> 13;
  state *= 0x5bd1e995u;
  state ^= state >> 15;
  return state % width;
}

const ColumnSet kColumnSets[] = {
    // Over `width` reads, every column of every row.
    {"every column", 0, [](size_t read, size_t y, size_t width) { return (read + y) % width; }},
    {"left edge", 1, [](size_t, size_t, size_t) { return size_t{0}; }},
    {"right edge", 1, [](size_t, size_t, size_t width) { return width - 1; }},
    {"random", 3, randomColumn},
    {"every 2nd row none", 1,
     [](size_t, size_t y, size_t width) { return y % 2 == 0 ? SIZE_MAX : (y * 5) % width; }},
};

enum Damage { INTACT, CUT, GARBLED };

struct Encoding {
  std::string name;
  int width, height;
  JpegOptions options;
  Damage damage = INTACT;
  double at = 0;  // where the file is cut or garbled, as a share of its length
  // Decoded row by row: never, always, or as the damage falls (a progressive
  // file cut before its last scan has started, or whose scan headers are
  // garbled, leaves coefficients incomplete, whose blocks the library
  // smooths).
  enum { NEVER, ALWAYS, MAYBE } wholeRows = NEVER;
};

JpegOptions options(int subsampling, int quality, bool progressive, bool arithmetic,
                    int restartRows) {
  JpegOptions o;
  o.subsampling = subsampling;
  o.quality = quality;
  o.progressive = progressive;
  o.arithmetic = arithmetic;
  o.restartRows = restartRows;
  return o;
}

struct Coding {
  const char* name;
  bool progressive, arithmetic;
  int restartRows;
};
const Coding kCodings[] = {{"baseline", false, false, 0},
                           {"progressive", true, false, 0},
                           {"restart markers", false, false, 1},
                           {"arithmetic", false, true, 0},
                           {"progressive arithmetic", true, true, 0}};
const int kSamplings[] = {420, 422, 444, 440, 411};

// Every sampling, in every coding, over sizes from 1 x 1 up, with qualities
// from 30 to 100.
std::vector<Encoding> intactEncodings() {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{1, 1},  {2, 2},  {3, 5},  {17, 9},  {1, 40},  {2, 40}, {5, 33},
                        {6, 33}, {40, 1}, {40, 2}, {33, 17}, {97, 75}, {64, 48}};
  const int qualities[] = {30, 50, 75, 90, 95, 100};
  std::vector<Encoding> list;
  size_t n = 0;
  for (const Size& size : sizes) {
    for (int sampling : kSamplings) {
      for (const Coding& coding : kCodings) {
        const int quality = qualities[n++ % (sizeof qualities / sizeof qualities[0])];
        Encoding e;
        e.name = std::to_string(sampling) + " " + coding.name + " q" + std::to_string(quality) +
                 " " + std::to_string(size.width) + "x" + std::to_string(size.height);
        e.width = size.width;
        e.height = size.height;
        e.options =
            options(sampling, quality, coding.progressive, coding.arithmetic, coding.restartRows);
        list.push_back(e);
      }
    }
  }
  return list;
}

// Each sampling and coding cut and garbled at three places.
std::vector<Encoding> damagedEncodings() {
  std::vector<Encoding> list;
  for (int sampling : kSamplings) {
    for (const Coding& coding : kCodings) {
      for (double at : {0.3, 0.6, 0.85}) {
        for (Damage damage : {CUT, GARBLED}) {
          Encoding e;
          e.name = std::to_string(sampling) + " " + coding.name +
                   (damage == CUT ? " cut" : " garbled") + " at " +
                   std::to_string(static_cast<int>(at * 100)) + " %";
          e.width = 61;
          e.height = 45;
          e.options =
              options(sampling, 90, coding.progressive, coding.arithmetic, coding.restartRows);
          e.damage = damage;
          e.at = at;
          if (coding.progressive) e.wholeRows = Encoding::MAYBE;
          list.push_back(e);
        }
      }
    }
  }
  return list;
}

void damage(const std::string& path, Damage how, double at) {
  std::string bytes = readText(path);
  const size_t where = static_cast<size_t>(static_cast<double>(bytes.size()) * at);
  if (how == CUT) {
    bytes.resize(where);
  } else if (how == GARBLED) {
    for (size_t i = 0; i < 48 && where + i < bytes.size(); ++i) {
      bytes[where + i] = static_cast<char>((i * 97 + 13) & 0xff);
    }
  }
  writeText(path, bytes);
}

// Reads every encoding with every column set; the pixels compared and the
// reads of damaged progressive files that went either way are counted.
struct Tally {
  size_t checked = 0, differing = 0;
  size_t fellBack = 0, tookPixels = 0;  // of the reads of damaged progressive files
};

void compareWithFullDecode(const std::vector<Encoding>& list, Tally* tally) {
  TempDir dir;
  size_t& checked = tally->checked;
  size_t& differing = tally->differing;
  size_t& fellBack = tally->fellBack;
  size_t& tookPixels = tally->tookPixels;
  unsigned seed = 1;
  for (const Encoding& e : list) {
    const std::string path = dir.file("color.jpg");
    writeFrame(path, e.width, e.height, photoRaster(e.width, e.height, seed++), 3, e.options);
    if (e.damage != INTACT) damage(path, e.damage, e.at);
    JPEG full;
    std::string fullLog;
    full.setLog(&fullLog);
    if (!full.load(path.c_str())) {
      // A file garbled in its tables may not decode at all: the same fatal
      // error either way.
      OnePixelSink sink(4, 0, randomColumn, 1);
      std::string log, fatal;
      EXPECT_EQ(readJPEG(path.c_str(), &sink, JPEG::MAX_PIXELS, &log, &fatal), JPEGOutcome::FATAL)
          << e.name;
      EXPECT_EQ(fatal, full.getFatalError()) << e.name;
      EXPECT_EQ(log, fullLog) << e.name;
      continue;
    }
    if (e.damage == CUT) {
      EXPECT_NE(fullLog, "") << e.name;
    }
    for (const ColumnSet& set : kColumnSets) {
      const size_t reads = set.reads == 0 ? static_cast<size_t>(e.width) : set.reads;
      for (size_t read = 0; read < reads; ++read) {
        for (size_t bytes : {size_t{4}, size_t{3}}) {
          for (size_t rowStep : {size_t{1}, size_t{3}}) {
            if (set.reads == 0 && (bytes == 3 || rowStep == 3) && read > 0) continue;
            const std::string what = e.name + ", " + set.name + " " + std::to_string(read) + ", " +
                                     std::to_string(bytes) + " bytes, every " +
                                     std::to_string(rowStep) + " rows";
            OnePixelSink sink(bytes, read, set.rule, rowStep);
            std::string log, fatal;
            ASSERT_EQ(readJPEG(path.c_str(), &sink, JPEG::MAX_PIXELS, &log, &fatal),
                      JPEGOutcome::LOADED)
                << what;
            ASSERT_EQ(log, fullLog) << what;
            ASSERT_EQ(sink.width, static_cast<size_t>(full.getWidth())) << what;
            ASSERT_EQ(sink.height, static_cast<size_t>(full.getHeight())) << what;
            EXPECT_EQ(sink.rowsDone, (sink.height + rowStep - 1) / rowStep) << what;
            if (e.width > 1 && e.wholeRows != Encoding::MAYBE) {
              ASSERT_EQ(sink.wholeRows, e.wholeRows == Encoding::ALWAYS) << what;
            }
            if (e.wholeRows == Encoding::MAYBE) (sink.wholeRows ? fellBack : tookPixels) += 1;
            for (size_t y = 0; y < sink.height; y += rowStep) {
              const size_t x = sink.wantedColumn(y);
              if (x >= sink.width) continue;
              const unsigned char* expected = full.getRow(static_cast<int>(y)) + x * 3;
              ++checked;
              if (sink.pixels[y].size() != 3 || std::memcmp(sink.pixels[y].data(), expected, 3)) {
                if (++differing <= 10) {
                  ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") differs";
                }
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace

TEST(CoefficientPixels, EqualTheFullDecodeForEveryEncodingAndColumnSet) {
  Tally tally;
  compareWithFullDecode(intactEncodings(), &tally);
  EXPECT_EQ(tally.differing, 0u) << "of " << tally.checked << " pixels";
  EXPECT_GT(tally.checked, 100000u);
}

// The same messages and pixels; a damaged progressive file whose
// coefficients are incomplete is decoded row by row.
TEST(CoefficientPixels, DamagedFilesEqualTheFullDecode) {
  Tally tally;
  compareWithFullDecode(damagedEncodings(), &tally);
  EXPECT_EQ(tally.differing, 0u) << "of " << tally.checked << " pixels";
  EXPECT_GT(tally.checked, 10000u);
  EXPECT_GT(tally.fellBack, 0u);
  EXPECT_GT(tally.tookPixels, 0u);
}

namespace {

// Sets the sampling factors (h << 4 | v) of the three components in the
// baseline frame header of the file at `path`; the data stays as it was.
void patchSampling(const std::string& path, int luma, int chroma) {
  std::string bytes = readText(path);
  const size_t sof = bytes.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos) << path;
  ASSERT_LT(sof + 17, bytes.size()) << path;
  bytes[sof + 11] = static_cast<char>(luma);
  bytes[sof + 14] = static_cast<char>(chroma);
  bytes[sof + 17] = static_cast<char>(chroma);
  writeText(path, bytes);
}

struct Fallback {
  const char* name;
  int width, height, subsampling;
  int luma = 0, chroma = 0;  // sampling factors patched in, 0 for the writer's
  int components = 3;
};

}  // namespace

// Pictures the pixels are not computed for are decoded row by row, and give
// what the full decode gives: the same pixels, messages and refusals.
TEST(CoefficientPixels, OtherPicturesAreDecodedRowByRow) {
  const Fallback kFallbacks[] = {
      // 2000 x 1500 at 4:4:4 is 18 MB of coefficients.
      {"coefficients beyond 16 MB", 2000, 1500, 444},
      {"luma 3 x 1, chroma 1 x 1", 48, 16, 444, 0x31, 0x11},
      {"luma 1 x 1, chroma 2 x 2", 32, 32, 444, 0x11, 0x22},
      {"luma 2 x 2, chroma 1 x 2", 32, 32, 420, 0x22, 0x12},
      {"grayscale", 20, 10, 444, 0, 0, 1},
      {"CMYK", 20, 10, 444, 0, 0, 4},
  };
  TempDir dir;
  for (const Fallback& f : kFallbacks) {
    const std::string path = dir.file("color.jpg");
    JpegOptions o;
    o.subsampling = f.subsampling;
    o.quality = 80;
    std::vector<unsigned char> samples = photoRaster(f.width, f.height, 3);
    if (f.components != 3) {
      samples.assign(static_cast<size_t>(f.width) * f.height * f.components, 77);
    }
    writeFrame(path, f.width, f.height, samples, f.components, o);
    if (f.luma != 0) patchSampling(path, f.luma, f.chroma);
    JPEG full;
    std::string fullLog;
    full.setLog(&fullLog);
    const bool loaded = full.load(path.c_str());
    OnePixelSink sink(4, 0, randomColumn, 1);
    std::string log, fatal;
    const JPEGOutcome outcome = readJPEG(path.c_str(), &sink, JPEG::MAX_PIXELS, &log, &fatal);
    EXPECT_EQ(log, fullLog) << f.name;
    EXPECT_EQ(fatal, full.getFatalError()) << f.name;
    if (!loaded) {
      EXPECT_NE(outcome, JPEGOutcome::LOADED) << f.name;
      continue;
    }
    ASSERT_EQ(outcome, JPEGOutcome::LOADED) << f.name;
    EXPECT_TRUE(sink.wholeRows) << f.name;
    for (size_t y = 0; y < sink.height; ++y) {
      const size_t x = sink.wantedColumn(y);
      ASSERT_EQ(sink.pixels[y].size(), 3u) << f.name;
      ASSERT_EQ(std::memcmp(sink.pixels[y].data(), full.getRow(static_cast<int>(y)) + x * 3, 3), 0)
          << f.name << ": pixel (" << x << ", " << y << ")";
    }
  }
}

// A picture read for its pixels asks for its coefficient buffer before the
// decoder allocates it and gives it back at the end; a refusal cancels the
// read. A picture decoded row by row asks for nothing.
TEST(CoefficientPixels, CoefficientBufferPassesTheMemoryGate) {
  TempDir dir;
  const std::string path = dir.file("color.jpg");
  JpegOptions o;
  o.subsampling = 420;
  writeFrame(path, 100, 40, photoRaster(100, 40, 5), 3, o);
  for (const bool granted : {true, false}) {
    for (const bool onePixel : {true, false}) {
      size_t reserved = 0, released = 0;
      JPEGReadControl control;
      control.reserveMemory = [&](size_t bytes) {
        reserved += bytes;
        return granted;
      };
      control.releaseMemory = [&](size_t bytes) { released += bytes; };
      OnePixelSink pixels(4, 0, randomColumn, 1);
      struct WholeRows : JPEGRowSink {
        std::vector<unsigned char> row;
        bool start(size_t w, size_t, const char*, std::string*) override {
          row.resize(w * 3);
          return true;
        }
        unsigned char* rowBuffer(size_t) override { return row.data(); }
        void rowDone(size_t) override {}
      } whole;
      std::string log, fatal;
      const JPEGOutcome outcome =
          readJPEG(path.c_str(), onePixel ? static_cast<JPEGRowSink*>(&pixels) : &whole, control,
                   &log, &fatal);
      if (!onePixel) {
        EXPECT_EQ(outcome, JPEGOutcome::LOADED);
        EXPECT_EQ(reserved, 0u);
        continue;
      }
      EXPECT_EQ(outcome, granted ? JPEGOutcome::LOADED : JPEGOutcome::CANCELLED);
      // 4:2:0 in whole MCUs of 16 x 16: luma 14 x 6 blocks, chroma 7 x 3
      // each, 64 coefficients of 2 bytes.
      EXPECT_EQ(reserved, (14u * 6 + 2 * 7 * 3) * 64 * 2);
      EXPECT_EQ(released, granted ? reserved : 0u);
      if (granted) {
        EXPECT_FALSE(pixels.wholeRows);
      }
    }
  }
}
