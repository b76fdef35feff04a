// Damaged laser images through readJPEG: every coding (baseline, progressive,
// arithmetic, restart markers), sampling and damage (cut, garbled) gives the
// rows that libjpeg-turbo's C code gives, wherever the test runs. The rows of
// the C code come from this test binary run again with JSIMD_FORCENONE=1
// (which the library reads once per process, so it cannot be switched for a
// picture), decoding the same files through plain libjpeg calls; the rows of
// readJPEG come from this process, with the library's SIMD code where the
// machine has it. A damaged picture is decoded twice (its sink started
// twice), an intact one once, and the warning is written once either way.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "image/jpeg.h"
#include "tests/test_support.h"

namespace {

constexpr int WIDTH = 96;
constexpr int HEIGHT = 72;
// The helper run's directory of pictures, whose rows it writes beside them.
const char* const kHelperDirectory = "QUORVELLINTAX_LIBRARY_ROWS";

// A laser frame: a bright stripe that wanders over a noisy background, so
// that the coded data is most of the file and a cut or garble falls in it.
std::vector<unsigned char> laserRaster(unsigned seed) {
  std::vector<unsigned char> samples(static_cast<size_t>(WIDTH) * HEIGHT * 3);
  std::mt19937 noise(seed);
  for (unsigned char& sample : samples) sample = static_cast<unsigned char>(noise() % 72);
  for (int y = 0; y < HEIGHT; ++y) {
    const int x = (y * 5 + static_cast<int>(seed) * 11) % (WIDTH - 2);
    for (int dx = 0; dx < 3; ++dx) {
      unsigned char* p = &samples[(static_cast<size_t>(y) * WIDTH + x + dx) * 3];
      p[0] = 255;
      p[1] = static_cast<unsigned char>(dx == 1 ? 250 : 120);
      p[2] = 40;
    }
  }
  return samples;
}

enum class Damage { INTACT, CUT, GARBLED };

struct Picture {
  std::string name;  // the file's name, which says what it is
  JpegOptions options;
  Damage damage;
  double at;  // where the file is cut or garbled, as a share of its length
};

struct Coding {
  const char* name;
  bool progressive, arithmetic;
  int restartRows;
};

// Every coding and sampling, intact, cut at two places and garbled.
std::vector<Picture> pictures() {
  const Coding codings[] = {{"baseline", false, false, 0},
                            {"progressive", true, false, 0},
                            {"arithmetic", false, true, 0},
                            {"progressive-arithmetic", true, true, 0},
                            {"restart", false, false, 1}};
  struct Harm {
    const char* name;
    Damage damage;
    double at;
  };
  const Harm harms[] = {{"intact", Damage::INTACT, 0},
                        {"cut30", Damage::CUT, 0.3},
                        {"cut75", Damage::CUT, 0.75},
                        {"garbled50", Damage::GARBLED, 0.5}};
  std::vector<Picture> list;
  for (const Coding& coding : codings) {
    for (int sampling : {420, 422, 444, 440, 411}) {
      for (const Harm& harm : harms) {
        Picture p;
        p.name = std::string(coding.name) + "-" + std::to_string(sampling) + "-" + harm.name;
        p.options.quality = 90;
        p.options.subsampling = sampling;
        p.options.progressive = coding.progressive;
        p.options.arithmetic = coding.arithmetic;
        p.options.restartRows = coding.restartRows;
        p.damage = harm.damage;
        p.at = harm.at;
        list.push_back(p);
      }
    }
  }
  return list;
}

void writePicture(const std::string& path, const Picture& p, unsigned seed) {
  writeFrame(path, WIDTH, HEIGHT, laserRaster(seed), 3, p.options);
  std::string bytes = readText(path);
  const size_t where = static_cast<size_t>(static_cast<double>(bytes.size()) * p.at);
  if (p.damage == Damage::CUT) bytes.resize(where);
  if (p.damage == Damage::GARBLED) {
    for (size_t i = 0; i < 40 && where + i < bytes.size(); ++i) {
      bytes[where + i] = static_cast<char>((i * 89 + 7) & 0xff);
    }
  }
  writeText(path, bytes);
}

// What plain libjpeg calls make of a file, with the library's default
// parameters (RGB out): every row, and its first warning's text.
struct LibraryDecode {
  bool ok = false;
  std::string rows;  // HEIGHT rows of WIDTH x 3 bytes
  std::string warning;
};

struct PlainErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  std::string* warning;
};

[[noreturn]] void plainErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<PlainErrors*>(cinfo->err)->jump, 1);
}

void plainWarning(j_common_ptr cinfo) {
  PlainErrors* err = reinterpret_cast<PlainErrors*>(cinfo->err);
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  *err->warning = text;
}

// Decodes `file` into *out; the one function with a setjmp, owning no C++
// objects.
void decodePlainly(FILE* file, jpeg_decompress_struct* cinfo, PlainErrors* err, unsigned char* row,
                   LibraryDecode* out) {
  cinfo->err = jpeg_std_error(&err->pub);
  err->pub.error_exit = plainErrorExit;
  err->pub.output_message = plainWarning;
  err->warning = &out->warning;
  if (setjmp(err->jump) != 0) {
    jpeg_destroy_decompress(cinfo);
    out->ok = false;
    return;
  }
  jpeg_create_decompress(cinfo);
  jpeg_stdio_src(cinfo, file);
  jpeg_read_header(cinfo, TRUE);
  jpeg_start_decompress(cinfo);
  if (cinfo->output_width != WIDTH || cinfo->output_height != HEIGHT ||
      cinfo->output_components != 3) {
    jpeg_destroy_decompress(cinfo);
    return;
  }
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW rows[1] = {row};
    jpeg_read_scanlines(cinfo, rows, 1);
    out->rows.append(reinterpret_cast<const char*>(row), WIDTH * 3);
  }
  jpeg_finish_decompress(cinfo);
  jpeg_destroy_decompress(cinfo);
  out->ok = true;
}

LibraryDecode decodeWithLibrary(const std::string& path) {
  LibraryDecode out;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return out;
  jpeg_decompress_struct cinfo{};
  PlainErrors err{};
  std::vector<unsigned char> row(WIDTH * 3);
  decodePlainly(file, &cinfo, &err, row.data(), &out);
  std::fclose(file);
  return out;
}

// The helper's file of a picture's rows: "ok" or "failed", the warning on
// its own line, then the rows.
std::string rowsFileText(const LibraryDecode& d) {
  return (d.ok ? "ok\n" : "failed\n") + d.warning + "\n" + d.rows;
}

// Takes every wanted row in RGBX, as the laser image's sink does, counting
// its starts.
class LaserSink : public JPEGRowSink {
 public:
  explicit LaserSink(size_t step) : step(step) {}
  bool start(size_t w, size_t h, const char*, std::string*) override {
    width = w;
    height = h;
    row.assign(w * 4, 0);
    rows.assign(w * h * 3, '?');
    ++starts;
    return true;
  }
  size_t pixelBytes() const override { return 4; }
  bool wants(size_t y) const override { return y % step == 0; }
  unsigned char* rowBuffer(size_t) override { return row.data(); }
  void rowDone(size_t y) override {
    for (size_t x = 0; x < width; ++x) {
      for (size_t c = 0; c < 3; ++c)
        rows[(y * width + x) * 3 + c] = static_cast<char>(row[x * 4 + c]);
    }
  }

  const size_t step;
  size_t width = 0, height = 0, starts = 0;
  std::string rows;  // RGB, '?' for the rows not wanted

 private:
  std::vector<unsigned char> row;
};

std::string ownPath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  return std::string(path, static_cast<size_t>(length));
}

}  // namespace

// The helper, run by the test below under JSIMD_FORCENONE=1: the plain
// library's rows of every picture in the named directory.
TEST(LibraryRows, DISABLED_WriteTheRowsOfEveryPicture) {
  const char* dir = std::getenv(kHelperDirectory);
  ASSERT_NE(dir, nullptr);
  for (const Picture& p : pictures()) {
    const std::string path = std::string(dir) + "/" + p.name + ".jpg";
    writeText(path + ".rows", rowsFileText(decodeWithLibrary(path)));
  }
}

TEST(DamagedLaserImages, GiveTheRowsOfTheLibraryCCodeOnEveryMachine) {
  TempDir dir;
  const std::vector<Picture> list = pictures();
  unsigned seed = 1;
  for (const Picture& p : list) writePicture(dir.file(p.name + ".jpg"), p, seed++);

  const std::string self = ownPath();
  ASSERT_NE(self, "");
  ASSERT_EQ(setenv("JSIMD_FORCENONE", "1", 1), 0);
  ASSERT_EQ(setenv(kHelperDirectory, dir.path().c_str(), 1), 0);
  const RunResult helper =
      runBinary(self, dir.path(),
                {"--gtest_filter=LibraryRows.DISABLED_WriteTheRowsOfEveryPicture",
                 "--gtest_also_run_disabled_tests"});
  unsetenv(kHelperDirectory);
  unsetenv("JSIMD_FORCENONE");
  ASSERT_EQ(helper.exitStatus, 0) << helper.out << helper.err;

  size_t damaged = 0, loaded = 0, simdDiffers = 0;
  for (const Picture& p : list) {
    const std::string path = dir.file(p.name + ".jpg");
    const std::string expected = readText(path + ".rows");
    const size_t rowsAt = expected.find('\n', expected.find('\n') + 1) + 1;
    ASSERT_GT(rowsAt, 0u) << p.name;
    const bool ok = expected.compare(0, 3, "ok\n") == 0;
    const std::string warning =
        expected.substr(expected.find('\n') + 1, rowsAt - 1 - (expected.find('\n') + 1));
    const std::string cRows = expected.substr(rowsAt);
    if (p.damage != Damage::INTACT) ++damaged;
    // This process's own plain decode, SIMD where the library has it: how
    // often it differs from the C code shows what the second decode mends.
    const LibraryDecode own = decodeWithLibrary(path);
    if (own.ok && ok && own.rows != cRows) ++simdDiffers;

    for (size_t step : {size_t{1}, size_t{3}}) {
      const std::string what = p.name + ", every " + std::to_string(step) + " rows";
      LaserSink sink(step);
      std::string log, fatal;
      const JPEGOutcome outcome = readJPEG(path.c_str(), &sink, JPEG::MAX_PIXELS, &log, &fatal);
      if (!ok) {
        // A file garbled in its tables that the library cannot decode.
        EXPECT_EQ(outcome, JPEGOutcome::FATAL) << what;
        continue;
      }
      ASSERT_EQ(outcome, JPEGOutcome::LOADED) << what << ": " << fatal;
      ++loaded;
      EXPECT_EQ(log, warning.empty() ? "" : "readJPEG: " + path + ": " + warning + "\n") << what;
      EXPECT_EQ(sink.starts, warning.empty() ? 1u : 2u) << what;
      ASSERT_EQ(sink.rows.size(), cRows.size()) << what;
      size_t differing = 0;
      for (size_t y = 0; y < HEIGHT; y += step) {
        const size_t at = y * WIDTH * 3;
        if (sink.rows.compare(at, WIDTH * 3, cRows, at, WIDTH * 3) != 0) ++differing;
      }
      EXPECT_EQ(differing, 0u) << what << ": rows unlike the library's C code's";
    }
    if (p.damage == Damage::CUT) {
      EXPECT_EQ(warning, "Premature end of JPEG file") << p.name;
    }
  }
  EXPECT_GT(loaded, 2 * damaged);
  std::printf(
      "%zu pictures (%zu damaged), %zu of them decoded otherwise by this machine's "
      "library than by its C code\n",
      list.size(), damaged, simdDiffers);
}
