// readJPEG's row-by-row decoding against the whole-raster load: every row it
// hands over, with or without skipped rows and in either pixel layout, must
// be byte for byte the row of a full decode, with the same messages. The
// pictures where libjpeg-turbo's jpeg_skip_scanlines would hand over another
// row (4:2:0 up to 4 pixels wide) are here too: the reader must not skip
// rows there.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "image/jpeg.h"
#include "tests/test_support.h"

namespace {

// Keeps the rows it is handed, in RGB, and wants those the rule picks.
class RecordingSink : public JPEGRowSink {
 public:
  RecordingSink(size_t bytes, std::function<bool(size_t)> rule) : bytes(bytes), rule(rule) {}
  bool start(size_t w, size_t h, const char*, std::string*) override {
    width = w;
    height = h;
    buffer.assign(w * bytes + 8, 0);
    return true;
  }
  size_t pixelBytes() const override { return bytes; }
  bool wants(size_t y) const override { return rule(y); }
  unsigned char* rowBuffer(size_t) override { return buffer.data() + 4; }
  void rowDone(size_t y) override {
    std::vector<unsigned char> rgb(width * 3);
    for (size_t x = 0; x < width; ++x) std::memcpy(&rgb[x * 3], buffer.data() + 4 + x * bytes, 3);
    rows[y] = rgb;
  }

  size_t width = 0, height = 0;
  std::map<size_t, std::vector<unsigned char>> rows;

 private:
  size_t bytes;
  std::function<bool(size_t)> rule;
  std::vector<unsigned char> buffer;
};

// A picture with detail in every channel: gradients, a stripe and noise.
std::vector<unsigned char> busyRaster(int width, int height) {
  std::vector<unsigned char> samples(static_cast<size_t>(width) * height * 3);
  unsigned state = 7;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1103515245u + 12345u;
      unsigned char* p = &samples[(static_cast<size_t>(y) * width + x) * 3];
      const double stripe =
          200 * std::exp(-std::pow((x - width / 2.0 - 10 * std::sin(y / 7.0)) / 2, 2));
      p[0] = static_cast<unsigned char>(std::fmin(255, 20 + stripe + (state >> 28)));
      p[1] = static_cast<unsigned char>((x * 255) / (width > 1 ? width - 1 : 1));
      p[2] = static_cast<unsigned char>(((y * 37) ^ (x * 11)) & 0xff);
    }
  }
  return samples;
}

struct Encoding {
  const char* name;
  int width, height;
  JpegOptions options;
  double keep;        // the share of the file kept; below 1 cuts it
  double garble = 0;  // where 32 bytes of the data are overwritten (share of the file), 0 for none
};

JpegOptions makeOptions(int subsampling, bool progressive = false, bool arithmetic = false,
                        int restartRows = 0) {
  JpegOptions options;
  options.quality = 90;
  options.subsampling = subsampling;
  options.progressive = progressive;
  options.arithmetic = arithmetic;
  options.restartRows = restartRows;
  return options;
}

const Encoding kEncodings[] = {
    {"4:2:0", 97, 75, makeOptions(420), 1},
    {"4:2:0 camera-like", 320, 240, makeOptions(420), 1},
    {"4:2:2 camera-like", 320, 240, makeOptions(422), 1},
    {"4:4:4 camera-like", 320, 240, makeOptions(444), 1},
    {"4:2:2", 97, 75, makeOptions(422), 1},
    {"4:4:4", 97, 75, makeOptions(444), 1},
    {"4:2:0 even size", 128, 64, makeOptions(420), 1},
    {"4:2:0 progressive", 97, 75, makeOptions(420, true), 1},
    {"4:2:2 arithmetic", 61, 50, makeOptions(422, false, true), 1},
    {"4:2:0 restart markers", 97, 75, makeOptions(420, false, false, 1), 1},
    {"4:2:0 one column", 1, 40, makeOptions(420), 1},
    {"4:2:0 two columns", 2, 40, makeOptions(420), 1},
    {"4:2:0 four columns", 4, 40, makeOptions(420), 1},
    {"4:2:0 five columns", 5, 40, makeOptions(420), 1},
    {"4:2:0 six columns", 6, 33, makeOptions(420), 1},
    {"4:4:0", 97, 75, makeOptions(440), 1},
    {"4:4:0 one column", 1, 40, makeOptions(440), 1},
    {"4:1:1", 97, 75, makeOptions(411), 1},
    {"4:1:1 three columns", 3, 40, makeOptions(411), 1},
    {"4:2:0 one row", 40, 1, makeOptions(420), 1},
    {"4:2:0 cut at 60 %", 97, 75, makeOptions(420), 0.6},
    {"4:4:4 progressive cut at 70 %", 97, 75, makeOptions(444, true), 0.7},
    {"4:2:2 cut at 50 %", 97, 75, makeOptions(422), 0.5},
    {"4:4:4 cut at 80 %", 97, 75, makeOptions(444), 0.8},
    {"4:2:0 restart markers cut at 40 %", 97, 75, makeOptions(420, false, false, 1), 0.4},
    {"4:2:0 garbled data", 97, 75, makeOptions(420), 1, 0.5},
    {"4:2:2 restart markers, garbled data", 97, 75, makeOptions(422, false, false, 2), 1, 0.6},
};

struct Skip {
  const char* name;
  std::function<bool(size_t)> rule;
};

const Skip kSkips[] = {
    {"every row", [](size_t) { return true; }},
    {"every 2nd", [](size_t y) { return y % 2 == 0; }},
    {"every 3rd", [](size_t y) { return y % 3 == 0; }},
    {"every 5th", [](size_t y) { return y % 5 == 0; }},
    {"every 16th", [](size_t y) { return y % 16 == 0; }},
    {"every 17th", [](size_t y) { return y % 17 == 0; }},
    {"the first 10", [](size_t y) { return y < 10; }},
    {"none", [](size_t) { return false; }},
    {"the last only", [](size_t y) { return y == 74; }},
};

}  // namespace

TEST(ReadJPEGRows, EqualTheFullDecodeForEverySkipAndLayout) {
  TempDir dir;
  for (const Encoding& e : kEncodings) {
    const std::string path = dir.file("frame.jpg");
    writeFrame(path, e.width, e.height, busyRaster(e.width, e.height), 3, e.options);
    if (e.keep < 1) {
      const std::string whole = readText(path);
      writeText(path, whole.substr(0, static_cast<size_t>(whole.size() * e.keep)));
    }
    if (e.garble > 0) {
      std::string bytes = readText(path);
      const size_t at = static_cast<size_t>(bytes.size() * e.garble);
      for (size_t i = 0; i < 32 && at + i < bytes.size(); ++i) {
        bytes[at + i] = static_cast<char>((i * 97 + 13) & 0xff);
      }
      writeText(path, bytes);
    }
    JPEG full;
    std::string fullLog;
    full.setLog(&fullLog);
    ASSERT_TRUE(full.load(path.c_str())) << e.name;
    // A damaged file warns, and the warning must not depend on the rows read.
    if (e.keep < 1 || e.garble > 0) {
      EXPECT_NE(fullLog, "") << e.name;
    }

    for (const Skip& skip : kSkips) {
      for (size_t bytes : {size_t{3}, size_t{4}}) {
        const std::string what = std::string(e.name) + ", " + skip.name + ", " +
                                 std::to_string(bytes) + " bytes per pixel";
        RecordingSink sink(bytes, skip.rule);
        std::string log, fatal;
        ASSERT_EQ(readJPEG(path.c_str(), &sink, JPEG::MAX_PIXELS, &log, &fatal),
                  JPEGOutcome::LOADED)
            << what;
        EXPECT_EQ(log, fullLog) << what;
        EXPECT_EQ(sink.width, static_cast<size_t>(full.getWidth())) << what;
        EXPECT_EQ(sink.height, static_cast<size_t>(full.getHeight())) << what;
        size_t wanted = 0;
        for (size_t y = 0; y < sink.height; ++y) {
          if (!skip.rule(y)) continue;
          ++wanted;
          if (sink.rows.count(y) != 1 ||
              std::memcmp(sink.rows[y].data(), full.getRow(static_cast<int>(y)), sink.width * 3) !=
                  0) {
            ADD_FAILURE() << what << ": row " << y << " differs";
            break;
          }
        }
        EXPECT_EQ(sink.rows.size(), wanted) << what;
      }
    }
  }
}

// A picture that does not decode to RGB keeps its refusal in either layout.
TEST(ReadJPEGRows, RefusesOtherComponentCountsInEitherLayout) {
  TempDir dir;
  const std::string gray = dir.file("gray.jpg");
  writeFrame(gray, 8, 8, std::vector<unsigned char>(64, 100), 1);
  for (size_t bytes : {size_t{3}, size_t{4}}) {
    RecordingSink sink(bytes, [](size_t) { return true; });
    std::string log, fatal;
    EXPECT_EQ(readJPEG(gray.c_str(), &sink, JPEG::MAX_PIXELS, &log, &fatal), JPEGOutcome::REFUSED);
    EXPECT_EQ(log, "readJPEG: " + gray + " has 1 components?!?\n");
    EXPECT_TRUE(sink.rows.empty());
  }
}

// In a child process that may lower its limit: with every descriptor in use,
// reading `path` is a shortage, not a missing file.
bool shortOfDescriptors(const std::string& path) {
  struct rlimit limit;
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = 0;
  setrlimit(RLIMIT_NOFILE, &limit);
  RecordingSink sink(4, [](size_t) { return true; });
  std::string log, fatal;
  const JPEGOutcome outcome = readJPEG(path.c_str(), &sink, JPEG::MAX_PIXELS, &log, &fatal);
  return outcome == JPEGOutcome::SHORT_OF_RESOURCES && log.empty() &&
         fatal == "readJPEG: " + path + ": Too many open files";
}

// How a read ends when the file or the machine is the problem: a file that
// is not there is refused, one that exists but cannot be opened is
// unreadable, no descriptor to spare is a shortage (never a missing file),
// and a raised cancel flag stops the read.
TEST(ReadJPEGRows, OutcomesOfFilesAndOfTheMachine) {
  TempDir dir;
  const std::string good = dir.file("good.jpg");
  writeFrame(good, 16, 16, solidRaster(16, 16, 50, 60, 70));
  ASSERT_EQ(mkdir(dir.file("dir.jpg").c_str(), 0755), 0);
  const std::atomic<bool> raised{true};
  struct Case {
    const char* name;
    std::string path;
    const std::atomic<bool>* cancel;
    JPEGOutcome outcome;
    std::string log, fatal;
  } cases[] = {
      {"missing", dir.file("none.jpg"), nullptr, JPEGOutcome::REFUSED,
       "readJPEG: No such file or directory\nreadJPEG: Can't open " + dir.file("none.jpg") +
           " for reading\n",
       ""},
      {"directory", dir.file("dir.jpg"), nullptr, JPEGOutcome::UNREADABLE,
       "readJPEG: Is a directory\nreadJPEG: Can't open " + dir.file("dir.jpg") + " for reading\n",
       ""},
      {"cancelled", good, &raised, JPEGOutcome::CANCELLED, "", ""},
  };
  for (const Case& c : cases) {
    RecordingSink sink(4, [](size_t) { return true; });
    JPEGReadControl control;
    control.cancel = c.cancel;
    std::string log, fatal;
    EXPECT_EQ(readJPEG(c.path.c_str(), &sink, control, &log, &fatal), c.outcome) << c.name;
    EXPECT_EQ(log, c.log) << c.name;
    EXPECT_EQ(fatal, c.fatal) << c.name;
  }
  EXPECT_EXIT(_exit(shortOfDescriptors(good) ? 0 : 1), testing::ExitedWithCode(0), "");
}

// A progressive file asks for its whole-image buffer before the decoder
// allocates it, gives it back at the end, and a refusal cancels the read.
TEST(ReadJPEGRows, ProgressiveBufferPassesTheMemoryGate) {
  TempDir dir;
  const std::string path = dir.file("progressive.jpg");
  JpegOptions options;
  options.progressive = true;
  options.subsampling = 420;
  writeFrame(path, 100, 40, solidRaster(100, 40, 10, 20, 30), 3, options);
  for (const bool granted : {true, false}) {
    size_t reserved = 0, released = 0;
    JPEGReadControl control;
    control.reserveMemory = [&](size_t bytes) {
      reserved += bytes;
      return granted;
    };
    control.releaseMemory = [&](size_t bytes) { released += bytes; };
    RecordingSink sink(4, [](size_t) { return true; });
    std::string log, fatal;
    EXPECT_EQ(readJPEG(path.c_str(), &sink, control, &log, &fatal),
              granted ? JPEGOutcome::LOADED : JPEGOutcome::CANCELLED);
    // 4:2:0 in whole MCUs of 16 x 16: luma 14 x 6 blocks, chroma 7 x 3 each,
    // 64 coefficients of 2 bytes.
    EXPECT_EQ(reserved, (14u * 6 + 2 * 7 * 3) * 64 * 2);
    EXPECT_EQ(released, granted ? reserved : 0u);
  }
}
