// Hostile frames, end to end: the real binary on scans in which one file is
// empty, random, cut, lying about its size or format, not a file at all, or
// whose output goes nowhere. Every case must end without a crash signal and
// within the harness's minute, with the exit status decided for it, a message
// on standard error that names the file, and, whenever the status is 0, a
// complete and valid PLY file on standard output (and nothing on it
// otherwise).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "scan/frame_names.h"
#include "tests/test_support.h"

namespace {

constexpr int FRAMES = 3;
constexpr int WIDTH = 160;
constexpr int HEIGHT = 120;

const std::vector<std::string> kOnePointWindows = {"50", "0.3", "45", "1", "1", "1", "1", "0"};

// A laser frame with a wandering stripe over a noisy background, so that the
// entropy-coded data is most of the file and a cut falls inside it.
std::vector<unsigned char> texturedLaser(int width, int height, int frame) {
  std::vector<unsigned char> samples = solidRaster(width, height, 0, 0, 0);
  std::mt19937 noise(static_cast<unsigned>(frame + 1));
  for (unsigned char& sample : samples) sample = static_cast<unsigned char>(noise() % 64);
  for (int y = 0; y < height; ++y) {
    unsigned char* p = &samples[(static_cast<size_t>(y) * width + (y * 7 + frame) % width) * 3];
    p[0] = p[1] = p[2] = 255;
  }
  return samples;
}

void writeScan(const TempDir& dir, int frames = FRAMES, int width = WIDTH, int height = HEIGHT) {
  for (int f = 0; f < frames; ++f) {
    writeFrame(dir.file(laserImageName(f)), width, height, texturedLaser(width, height, f));
    writeFrame(dir.file(colorImageName(f)), width, height,
               solidRaster(width, height, 90, 120, 150));
  }
}

const std::string kLaser1 = laserImageName(1);
const std::string kColor1 = colorImageName(1);

// Replaces frame 1's laser image by its first `percent` % of bytes.
void cutLaser(const TempDir& dir, int percent) {
  const std::string bytes = readText(dir.file(kLaser1));
  writeText(dir.file(kLaser1), bytes.substr(0, bytes.size() * percent / 100));
}

void replaceBySymlink(const std::string& path, const std::string& target) {
  std::remove(path.c_str());
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}

void replaceByFifo(const std::string& path) {
  std::remove(path.c_str());
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

void replaceByDirectory(const std::string& path) {
  std::remove(path.c_str());
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
}

// Empty when `ply` is a complete ASCII PLY file in the program's format with
// as many vertex lines as its header declares, each of nine numbers; else
// what is wrong with it.
std::string plyProblem(const std::string& ply, long long* vertices) {
  const std::string count = "\nelement vertex ";
  const size_t at = ply.find(count);
  const std::string end = "end_header\n";
  const size_t body = ply.find(end);
  if (ply.compare(0, 4, "ply\n") != 0 || at == std::string::npos || body == std::string::npos) {
    return "no PLY header";
  }
  *vertices = std::atoll(ply.c_str() + at + count.size());
  if (ply.substr(0, body + end.size()) != plyHeader(*vertices)) return "unexpected header";
  std::istringstream lines(ply.substr(body + end.size()));
  std::string line;
  long long seen = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    float value = 0;
    for (int i = 0; i < 6; ++i) {
      if (!(fields >> value)) return "short vertex line " + std::to_string(seen);
    }
    for (int i = 0; i < 3; ++i) {
      int colour = -1;
      if (!(fields >> colour) || colour < 0 || colour > 255) {
        return "bad colour in vertex line " + std::to_string(seen);
      }
    }
    std::string extra;
    if (fields >> extra) return "extra field in vertex line " + std::to_string(seen);
    ++seen;
  }
  if (ply.back() != '\n') return "last line cut";
  if (seen != *vertices) {
    return std::to_string(seen) + " vertex lines for " + std::to_string(*vertices) + " declared";
  }
  return "";
}

constexpr int SIGPIPE_OR_1 = -2;  // ended by SIGPIPE or with status 1

struct Case {
  const char* name;
  std::function<void(const TempDir&)> damage;  // applied to a scan of FRAMES frames
  int status;                                  // the exit status, or SIGPIPE_OR_1
  std::string mention;                         // text standard error must contain
  long long vertices = -1;                     // for status 0: the vertex count, -1 any
  std::string unmentioned = "";                // text standard error must not contain
  RunOptions options = {};
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const long long kAllVertices = FRAMES * HEIGHT;

std::vector<Case> hostileCases() {
  return {
      {"zero-byte laser file, its colour image never read",
       [](const TempDir& d) {
         writeText(d.file(kLaser1), "");
         writeFrame(d.file(kColor1), 4, 4, std::vector<unsigned char>(64, 1), 4);
       },
       1, "Processing frame 1/3 '00000001.jpg'\rreadJPEG: 00000001.jpg: Empty input file\n", -1,
       kColor1},
      {"random bytes",
       [](const TempDir& d) {
         std::mt19937 bytes(7);
         std::string text(3000, '\0');
         for (char& c : text) c = static_cast<char>(bytes() % 255 + 1);
         text[0] = 'R';
         writeText(d.file(kLaser1), text);
       },
       1, "readJPEG: 00000001.jpg: Not a JPEG file: starts with 0x52 "},
      {"laser image cut at 10 %", [](const TempDir& d) { cutLaser(d, 10); }, 0,
       "Processing frame 1/3 '00000001.jpg'\rreadJPEG: 00000001.jpg: Premature end of JPEG file\n",
       kAllVertices},
      {"laser image cut at 50 %", [](const TempDir& d) { cutLaser(d, 50); }, 0,
       "Processing frame 1/3 '00000001.jpg'\rreadJPEG: 00000001.jpg: Premature end of JPEG file\n",
       kAllVertices},
      {"laser image cut at 99 %", [](const TempDir& d) { cutLaser(d, 99); }, 0,
       "Processing frame 1/3 '00000001.jpg'\rreadJPEG: 00000001.jpg: Premature end of JPEG file\n",
       kAllVertices},
      {"header claiming 65500 x 65500 pixels",
       [](const TempDir& d) {
         writeFrame(d.file(kLaser1), 16, 16, solidRaster(16, 16, 1, 2, 3));
         patchFrameHeader(d.file(kLaser1), -1, 65500, 65500);
       },
       1,
       "readJPEG: 00000001.jpg: 65500 x 65500 pixels is more than the 100000000 a frame may "
       "have\n"},
      {"12-bit laser image",
       [](const TempDir& d) { patchFrameHeader(d.file(kLaser1), 12, -1, -1); }, 1,
       "readJPEG: 00000001.jpg: Unsupported JPEG data precision 12\n"},
      {"CMYK laser image",
       [](const TempDir& d) {
         writeFrame(d.file(kLaser1), WIDTH, HEIGHT,
                    std::vector<unsigned char>(WIDTH * HEIGHT * 4, 99), 4);
       },
       1, "readJPEG: 00000001.jpg has 4 components?!?\n"},
      {"CMYK colour image",
       [](const TempDir& d) {
         writeFrame(d.file(kColor1), WIDTH, HEIGHT,
                    std::vector<unsigned char>(WIDTH * HEIGHT * 4, 99), 4);
       },
       0, "readJPEG: a00000001.jpg has 4 components?!?\n", kAllVertices},
      {"directory named like a laser frame",
       [](const TempDir& d) { replaceByDirectory(d.file(kLaser1)); }, 1,
       "readJPEG: Is a directory\nreadJPEG: Can't open 00000001.jpg for reading\nquorvellintax: "
       "laser image 00000001.jpg cannot be read\n"},
      {"colour image cut at 50 %: the warning names it",
       [](const TempDir& d) {
         writeFrame(d.file(kColor1), WIDTH, HEIGHT, texturedLaser(WIDTH, HEIGHT, 9));
         const std::string bytes = readText(d.file(kColor1));
         writeText(d.file(kColor1), bytes.substr(0, bytes.size() / 2));
       },
       0, "readJPEG: a00000001.jpg: Premature end of JPEG file\n", kAllVertices},
      // Larger than any picture within the pixel limit: refused by its size
      // at once, not read for minutes.
      {"laser frame linked to a 50 GB sparse file",
       [](const TempDir& d) {
         writeText(d.file("sparse.bin"), "\xff\xd8");
         ASSERT_EQ(truncate(d.file("sparse.bin").c_str(), 50LL << 30), 0);
         replaceBySymlink(d.file(kLaser1), d.file("sparse.bin"));
       },
       1,
       "readJPEG: 00000001.jpg: 53687091200 bytes is more than a picture of at most 100000000 "
       "pixels takes\n"},
      {"directory named like a colour frame",
       [](const TempDir& d) { replaceByDirectory(d.file(kColor1)); }, 0,
       "readJPEG: Is a directory\nreadJPEG: Can't open a00000001.jpg for reading\n", kAllVertices},
      {"laser frame linked to /dev/zero",
       [](const TempDir& d) { replaceBySymlink(d.file(kLaser1), "/dev/zero"); }, 1,
       "readJPEG: 00000001.jpg: Not a JPEG file: starts with 0x00 0x00\n"},
      // Only a frame that is not there ends the scan; one that cannot be
      // opened stops the run rather than shortening the turn.
      {"laser frame linked to itself",
       [](const TempDir& d) { replaceBySymlink(d.file(kLaser1), kLaser1); }, 1,
       "Checking 00000001.jpg\rquorvellintax: cannot open laser image 00000001.jpg: Too many "
       "levels of symbolic links\n",
       -1, "Processing"},
      {"dangling link named like the next laser frame, the scan ends before it",
       [](const TempDir& d) { replaceBySymlink(d.file(laserImageName(FRAMES)), "missing.jpg"); }, 0,
       "Checking 00000003.jpg\r\nProcessing 3 frames...\n", kAllVertices},
      {"colour frame linked to itself",
       [](const TempDir& d) { replaceBySymlink(d.file(kColor1), kColor1); }, 0,
       "readJPEG: Too many levels of symbolic links\nreadJPEG: Can't open a00000001.jpg for "
       "reading\n",
       kAllVertices},
      {"FIFO named like a laser frame, no writer",
       [](const TempDir& d) { replaceByFifo(d.file(kLaser1)); }, 1,
       "readJPEG: 00000001.jpg: Empty input file\n"},
      {"FIFO named like a colour frame, no writer",
       [](const TempDir& d) { replaceByFifo(d.file(kColor1)); }, 1,
       "readJPEG: a00000001.jpg: Empty input file\n"},
      {"zero-byte colour file", [](const TempDir& d) { writeText(d.file(kColor1), ""); }, 1,
       "readJPEG: a00000001.jpg: Empty input file\n"},
      {"colour image missing", [](const TempDir& d) { std::remove(d.file(kColor1).c_str()); }, 0,
       "readJPEG: Can't open a00000001.jpg for reading\n", kAllVertices},
      {"colour image smaller",
       [](const TempDir& d) { writeFrame(d.file(kColor1), 80, 60, solidRaster(80, 60, 9, 9, 9)); },
       0, "color image a00000001.jpg (80 x 60) is smaller than laser image 00000001.jpg",
       kAllVertices},
      {"colour image larger",
       [](const TempDir& d) {
         writeFrame(d.file(kColor1), 320, 240, solidRaster(320, 240, 9, 9, 9));
       },
       0, "color image a00000001.jpg (320 x 240) is larger than laser image 00000001.jpg",
       kAllVertices},
      {"height mismatch in the middle of the scan",
       [](const TempDir& d) {
         writeFrame(d.file(kLaser1), WIDTH, 100, texturedLaser(WIDTH, 100, 1));
       },
       1, "frame 1 (00000001.jpg) has 100 profile rows but the frames before it have 120"},
      {"standard output closed", [](const TempDir&) {}, 1,
       "quorvellintax: standard output is closed\n", -1, "", RunOptions{"", true, -1}},
      {"standard output to /dev/full", [](const TempDir&) {}, 1,
       "quorvellintax: error writing standard output: No space left on device\n", -1, "",
       RunOptions{"/dev/full", false, -1}},
  };
}

class HostileFrames : public testing::TestWithParam<Case> {};

TEST_P(HostileFrames, EndCleanlyWithTheirStatusAndNameTheFile) {
  const Case& c = GetParam();
  TempDir dir;
  writeScan(dir);
  c.damage(dir);
  const RunResult run = runProgram(dir.path(), kOnePointWindows, c.options);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, c.status);
  EXPECT_NE(run.err.find(c.mention), std::string::npos) << run.err;
  if (!c.unmentioned.empty()) {
    EXPECT_EQ(run.err.find(c.unmentioned), std::string::npos) << run.err;
  }
  if (c.status == 0) {
    long long vertices = -1;
    EXPECT_EQ(plyProblem(run.out, &vertices), "");
    if (c.vertices >= 0) {
      EXPECT_EQ(vertices, c.vertices);
    }
  } else {
    EXPECT_EQ(run.out, "");
  }
}

// The case's description as its test's name.
std::string caseName(const testing::TestParamInfo<Case>& info) {
  return testNameOf(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileFrames, testing::ValuesIn(hostileCases()), caseName);

// A cloud far larger than a pipe holds, read by `head -c 100`: the program
// ends as soon as head is gone, by SIGPIPE like other Unix tools (or with
// status 1 and a message where SIGPIPE is ignored); head passed on exactly
// the first 100 bytes.
TEST(HostileOutput, PipedIntoHeadEndsAtOnce) {
  TempDir dir;
  writeScan(dir, FRAMES, 8, 2000);
  RunOptions options;
  options.headBytes = 100;
  const RunResult run = runProgram(dir.path(), kOnePointWindows, options);
  if (run.signal != 0) {
    EXPECT_EQ(run.signal, SIGPIPE);
  } else {
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("quorvellintax: error writing standard output: Broken pipe\n"),
              std::string::npos);
  }
  EXPECT_EQ(run.out, plyHeader(FRAMES * 2000).substr(0, 100));
}

}  // namespace

namespace {

// Frame 1's laser image in one coding, cut or garbled.
struct DamagedLaser {
  const char* name;
  int subsampling;
  bool progressive, arithmetic;
  int restartRows;
  bool garbled;  // else cut
  double at;     // where, as a share of the file
};

void damageLaser(const TempDir& dir, const DamagedLaser& d) {
  JpegOptions options;
  options.subsampling = d.subsampling;
  options.progressive = d.progressive;
  options.arithmetic = d.arithmetic;
  options.restartRows = d.restartRows;
  writeFrame(dir.file(kLaser1), WIDTH, HEIGHT, texturedLaser(WIDTH, HEIGHT, 1), 3, options);
  std::string bytes = readText(dir.file(kLaser1));
  const size_t where = static_cast<size_t>(static_cast<double>(bytes.size()) * d.at);
  if (!d.garbled) bytes.resize(where);
  for (size_t i = 0; d.garbled && i < 40 && where + i < bytes.size(); ++i) {
    bytes[where + i] = static_cast<char>((i * 89 + 7) & 0xff);
  }
  writeText(dir.file(kLaser1), bytes);
}

}  // namespace

// A damaged laser image of any coding gives the cloud, messages and status
// that the library's C code gives (JSIMD_FORCENONE=1), which is what every
// machine gives: the library's SIMD inverse DCT differs from its C code on a
// damaged file's out-of-range coefficients. The cases marked below are ones
// whose cloud on x86-64 differed from the C code's before such pictures were
// decoded again with the C code's arithmetic.
TEST(DamagedLaserImages, GiveTheCloudOfTheLibraryCCode) {
  const DamagedLaser kCases[] = {
      {"4:2:0 baseline cut", 420, false, false, 0, false, 0.3},
      {"4:2:2 baseline garbled (differed)", 422, false, false, 0, true, 0.2},
      {"4:2:0 progressive cut", 420, true, false, 0, false, 0.6},
      {"4:2:0 progressive garbled", 420, true, false, 0, true, 0.5},
      {"4:2:0 arithmetic cut (differed)", 420, false, true, 0, false, 0.4},
      {"4:2:2 arithmetic cut (differed)", 422, false, true, 0, false, 0.8},
      {"4:2:2 arithmetic garbled (differed)", 422, false, true, 0, true, 0.2},
      {"4:4:4 progressive arithmetic cut", 444, true, true, 0, false, 0.6},
      {"4:2:0 restart markers cut", 420, false, false, 1, false, 0.3},
      {"4:2:2 restart markers garbled (differed)", 422, false, false, 1, true, 0.2},
  };
  for (const DamagedLaser& d : kCases) {
    TempDir dir;
    writeScan(dir);
    damageLaser(dir, d);
    const RunResult own = runProgram(dir.path(), {});
    ASSERT_EQ(setenv("JSIMD_FORCENONE", "1", 1), 0);
    const RunResult cCode = runProgram(dir.path(), {});
    unsetenv("JSIMD_FORCENONE");
    EXPECT_EQ(own.signal, 0) << d.name;
    EXPECT_EQ(own.exitStatus, cCode.exitStatus) << d.name;
    EXPECT_EQ(own.err, cCode.err) << d.name;
    EXPECT_NE(own.err.find("readJPEG: " + kLaser1 + ": "), std::string::npos) << d.name;
    EXPECT_TRUE(own.out == cCode.out) << d.name << ": the clouds differ";
  }
}
