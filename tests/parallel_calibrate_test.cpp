// The calibration's frames read on several worker threads: whatever the
// number of CPUs it may use, readScanColumns gives the same columns, the same
// message and the same verdict as on one CPU, and quorvellintax-calibrate
// writes the same report and settings line and ends with the same status,
// also when frames fail, differ in size or lack their color image in the
// middle of the scan, and when threads cannot all be started.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "calibrate/scan_columns.h"
#include "tests/test_support.h"

namespace {

constexpr int kFrames = 40;
const char kBox[] = "0.09x0.054x0.17";  // the synthesiser's box for its default radius and height

std::string laserName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "%08d.jpg", i);
  return name;
}
std::string colorName(int i) { return "a" + laserName(i); }

// The box scan, made once by the synthesiser (in a cross build by a native
// one where there is, which writes the same bytes) and copied for each case.
class BoxScan : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scan = new TempDir;
    RunOptions native;
    native.native = QUORVELLINTAX_HOST_SYNTH;
    const RunResult run = runBinary(
        QUORVELLINTAX_SYNTH, scan->path(),
        words("--object box --frames " + std::to_string(kFrames) + " --size 320x240 --out ."),
        native);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
  }
  static void TearDownTestSuite() {
    delete scan;
    scan = nullptr;
  }

  // A fresh copy of the scan in dir.
  static void copyScan(const TempDir& dir) {
    for (const std::string& name : filesIn(scan->path())) {
      writeText(dir.file(name), readText(scan->file(name)));
    }
  }

  static TempDir* scan;
};
TempDir* BoxScan::scan = nullptr;

void otherSize(const TempDir& dir, const std::string& name) {
  writeFrame(dir.file(name), 160, 120, solidRaster(160, 120, 40, 40, 40));
}

struct Case {
  const char* name;
  std::function<void(const TempDir&)> spoil;  // what goes wrong in the scan
  int status;
  const char* lastWords;    // the end of standard error
  size_t addressSpace = 0;  // the tool's address-space limit in bytes, 0 for none
};

const Case kCases[] = {
    {"clean scan", [](const TempDir&) {}, 0, " s\n"},
    {"color images missing, cut and of another size",
     [](const TempDir& dir) {
       std::remove(dir.file(colorName(3)).c_str());
       otherSize(dir, colorName(13));
       writeText(dir.file(colorName(14)), "not a picture");
       cut(dir.file(colorName(30)), 0.5);
     },
     0,
     "3 of the 36 frames that show the laser line have no color image of their laser image's "
     "size: their stripe centres keep the scene's ambient light\n"},
    // In frames 10, 11, 12 and 22 the laser misses the box: no row is lit,
    // and their color images are not read.
    {"color images of frames without a lit row unreadable",
     [](const TempDir& dir) {
       std::remove(dir.file(colorName(10)).c_str());
       writeText(dir.file(colorName(11)), "not a picture");
       otherSize(dir, colorName(22));
     },
     0, " s\n"},
    {"unreadable laser image in the middle, another later",
     [](const TempDir& dir) {
       writeText(dir.file(laserName(9)), "not a picture");
       writeText(dir.file(laserName(27)), "");
     },
     1, "laser image \"00000009.jpg\": Not a JPEG file: starts with 0x6e 0x6f\n"},
    {"laser image of another size, then an unreadable one",
     [](const TempDir& dir) {
       otherSize(dir, laserName(14));
       writeText(dir.file(laserName(15)), "");
     },
     1,
     "laser image \"00000014.jpg\" is 160 x 120 pixels, the first frame's \"00000000.jpg\" 320 x "
     "240: the frames differ in size\n"},
    {"unreadable laser image, then one of another size",
     [](const TempDir& dir) {
       cut(dir.file(laserName(20)), 0.02);
       otherSize(dir, laserName(21));
     },
     1, "laser image \"00000020.jpg\": JPEG datastream contains no image\n"},
    {"laser image that is a directory",
     [](const TempDir& dir) {
       std::remove(dir.file(laserName(6)).c_str());
       ASSERT_EQ(mkdir(dir.file(laserName(6)).c_str(), 0755), 0);
     },
     1, "laser image \"00000006.jpg\" cannot be opened: Is a directory\n"},
    // The frames after the failing one would each take seconds to read; the
    // workers stop them at once (the harness's minute catches a run that
    // waits for them).
    {"stop with long frames under way",
     [](const TempDir& dir) {
       writeText(dir.file(laserName(1)), "");
       for (int i = 2; i < 20; ++i) linkToSparseFile(dir, i, 1400LL << 20);
     },
     1, "laser image \"00000001.jpg\": Empty input file\n"},
    // Too little address space for every worker's stack and pictures: the
    // threads that cannot start leave the frames to the others.
    {"little address space", [](const TempDir&) {}, 0, " s\n", size_t{40} << 20},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The report without the time the calibration took.
std::string untimed(const std::string& err) {
  std::string out;
  size_t from = 0;
  for (size_t at = err.find("; ", from); at != std::string::npos; at = err.find("; ", from)) {
    size_t end = at + 2;
    while (end < err.size() &&
           (std::isdigit(static_cast<unsigned char>(err[end])) || err[end] == '.'))
      ++end;
    const bool time = end > at + 2 && err.compare(end, 3, " s\n") == 0;
    out.append(err, from, at - from);
    out += time ? "; (time) s\n" : err.substr(at, end - at);
    from = time ? end + 3 : end;
  }
  return out + err.substr(from);
}

size_t usableCpus() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<size_t>(CPU_COUNT(&set)) : 1;
}

class ParallelCalibration : public BoxScan, public testing::WithParamInterface<Case> {};

TEST_P(ParallelCalibration, ReportsWhatOneCpuReports) {
  const Case& c = GetParam();
  if (usableCpus() < 2) GTEST_SKIP() << "needs at least 2 CPUs";
  if (c.addressSpace > 0 && !limitsUntestable().empty()) GTEST_SKIP() << limitsUntestable();
  TempDir dir;
  copyScan(dir);
  c.spoil(dir);

  RunOptions one;
  one.cpus = 1;
  one.addressSpace = c.addressSpace;
  const std::vector<std::string> args = {"--box", kBox};
  const RunResult reference = runBinary(QUORVELLINTAX_CALIBRATE, dir.path(), args, one);
  ASSERT_EQ(reference.exitStatus, c.status) << reference.err;
  EXPECT_TRUE(endsWith(reference.err, c.lastWords)) << reference.err;
  if (c.status == 0) {
    EXPECT_EQ(reference.out.compare(0, 14, "quorvellintax "), 0) << reference.out;
  } else {
    EXPECT_EQ(reference.out, "");
  }
  for (int count : {2, 3, 0}) {  // 0: every CPU the test may use
    RunOptions options = one;
    options.cpus = count;
    const RunResult run = runBinary(QUORVELLINTAX_CALIBRATE, dir.path(), args, options);
    const std::string what = count == 0 ? "all CPUs" : std::to_string(count) + " CPUs";
    EXPECT_EQ(run.exitStatus, reference.exitStatus) << what;
    EXPECT_EQ(run.out, reference.out) << what;
    EXPECT_EQ(untimed(run.err), untimed(reference.err)) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Scans, ParallelCalibration, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// Runs in dir on the first `cpus` CPUs of this thread's mask (all for 0),
// and puts both back afterwards.
class OnCpus {
 public:
  OnCpus(const std::string& dir, size_t cpus) {
    restored = sched_getaffinity(0, sizeof saved, &saved) == 0 && getcwd(cwd, sizeof cwd);
    cpu_set_t kept;
    CPU_ZERO(&kept);
    size_t taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && (cpus == 0 || taken < cpus); ++cpu) {
      if (CPU_ISSET(cpu, &saved)) {
        CPU_SET(cpu, &kept);
        ++taken;
      }
    }
    ready = restored && sched_setaffinity(0, sizeof kept, &kept) == 0 && chdir(dir.c_str()) == 0;
  }
  ~OnCpus() {
    if (!restored) return;
    EXPECT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(chdir(cwd), 0);
  }
  OnCpus(const OnCpus&) = delete;
  OnCpus& operator=(const OnCpus&) = delete;
  bool ready = false;

 private:
  cpu_set_t saved;
  char cwd[4096] = {};
  bool restored = false;
};

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every field, the doubles to the bit.
void expectSameColumns(const ScanColumns& a, const ScanColumns& b, const std::string& what) {
  EXPECT_EQ(a.width, b.width) << what;
  EXPECT_EQ(a.height, b.height) << what;
  EXPECT_EQ(a.rowCount, b.rowCount) << what;
  EXPECT_TRUE(sameBits(a.jpegQuality, b.jpegQuality)) << what;
  EXPECT_EQ(a.framesWithoutColor, b.framesWithoutColor) << what;
  ASSERT_EQ(a.frames.size(), b.frames.size()) << what;
  for (size_t f = 0; f < a.frames.size(); ++f) {
    ASSERT_EQ(a.frames[f].size(), b.frames[f].size()) << what << ", frame " << f;
    for (size_t r = 0; r < a.frames[f].size(); ++r) {
      const RowColumn& p = a.frames[f][r];
      const RowColumn& q = b.frames[f][r];
      ASSERT_TRUE(p.column == q.column && sameBits(p.centre, q.centre) &&
                  sameBits(p.contrast, q.contrast) && sameBits(p.dimCentre, q.dimCentre))
          << what << ", frame " << f << ", row " << r;
    }
  }
}

struct LibraryCase {
  const char* name;
  std::function<void(const TempDir&)> spoil;
  const char* error;  // empty: read
};

const LibraryCase kLibraryCases[] = {
    {"clean scan", [](const TempDir&) {}, ""},
    {"color images missing and of another size",
     [](const TempDir& dir) {
       for (int i : {0, 7, 8, 39}) std::remove(dir.file(colorName(i)).c_str());
       otherSize(dir, colorName(20));
     },
     ""},
    {"unreadable laser image near the end",
     [](const TempDir& dir) {
       writeText(dir.file(laserName(36)), "");
       writeText(dir.file(laserName(38)), "");
     },
     "laser image \"00000036.jpg\": Empty input file"},
};

using ParallelScanColumns = BoxScan;

TEST_F(ParallelScanColumns, SameColumnsOnEveryCpuCount) {
  const size_t all = usableCpus();
  if (all < 2) GTEST_SKIP() << "needs at least 2 CPUs";
  const ScanSettings settings = settingsFrom(words("50 0.3 45 2 2 1 1 0"));
  for (const LibraryCase& c : kLibraryCases) {
    TempDir dir;
    copyScan(dir);
    c.spoil(dir);
    ScanColumns reference;
    std::string referenceError;
    bool referenceRead = false;
    {
      OnCpus one(dir.path(), 1);
      ASSERT_TRUE(one.ready) << c.name;
      referenceRead = readScanColumns(settings, &reference, &referenceError);
    }
    EXPECT_EQ(referenceRead, std::string(c.error).empty()) << c.name << ": " << referenceError;
    EXPECT_EQ(referenceError, c.error) << c.name;
    if (referenceRead) {
      EXPECT_EQ(reference.frames.size(), static_cast<size_t>(kFrames)) << c.name;
    }
    for (size_t cpus : {size_t{2}, size_t{3}, all}) {
      const std::string what = std::string(c.name) + ", " + std::to_string(cpus) + " CPUs";
      ScanColumns scan;
      std::string error;
      OnCpus some(dir.path(), cpus);
      ASSERT_TRUE(some.ready) << what;
      EXPECT_EQ(readScanColumns(settings, &scan, &error), referenceRead) << what;
      EXPECT_EQ(error, referenceError) << what;
      if (referenceRead) expectSameColumns(scan, reference, what);
    }
  }
}

}  // namespace
