// The program's frames on several worker threads: whatever the number of
// CPUs it may use, a run writes the same standard output and standard error
// and ends with the same status as on one CPU, also when frames warn, fail or
// do not match in the middle of the scan.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "toolkit/processors.h"

namespace {

constexpr int kFrames = 40;
constexpr int kWidth = 48, kHeight = 32;

std::string laserName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "%08d.jpg", i);
  return name;
}
std::string colorName(int i) { return "a" + laserName(i); }

// A clean scan: a stripe that moves with the frame, a colour image per frame.
void writeScan(const TempDir& dir) {
  for (int i = 0; i < kFrames; ++i) {
    std::vector<int> columns(kHeight);
    for (int y = 0; y < kHeight; ++y) columns[y] = (i * 7 + y * 3) % kWidth;
    writeFrame(dir.file(laserName(i)), kWidth, kHeight, stripeRaster(kWidth, columns));
    writeFrame(dir.file(colorName(i)), kWidth, kHeight,
               solidRaster(kWidth, kHeight, static_cast<unsigned char>(i * 5), 100, 200));
  }
}

struct Case {
  const char* name;
  std::function<void(const TempDir&)> spoil;  // what goes wrong in the scan
  int status;
  const char* lastWords;    // the end of standard error
  size_t openFiles = 0;     // the program's descriptor limit, 0 for none
  size_t addressSpace = 0;  // its address-space limit in bytes, 0 for none
};

const Case kCases[] = {
    {"clean scan", [](const TempDir&) {}, 0, "\nOutputting...\n"},
    {"warnings in several frames",
     [](const TempDir& dir) {
       for (int i : {3, 4, 17, 38}) cut(dir.file(laserName(i)), 0.9);
       std::remove(dir.file(colorName(5)).c_str());
       writeFrame(dir.file(colorName(6)), 24, 16, solidRaster(24, 16, 1, 2, 3));
       writeFrame(dir.file(colorName(30)), 96, 32, solidRaster(96, 32, 9, 9, 9));
     },
     0, "\nOutputting...\n"},
    {"fatal laser frame in the middle, another later",
     [](const TempDir& dir) {
       cut(dir.file(laserName(6)), 0.9);
       cut(dir.file(laserName(7)), 0.3);
       writeText(dir.file(laserName(13)), "");
     },
     1, "00000007.jpg: Invalid JPEG file structure: missing SOS marker\n"},
    {"fatal colour frame early",
     [](const TempDir& dir) {
       writeText(dir.file(colorName(2)), "");
       writeText(dir.file(laserName(20)), "");
     },
     1, "a00000002.jpg: Empty input file\n"},
    {"row mismatch, then a fatal frame",
     [](const TempDir& dir) {
       writeFrame(dir.file(laserName(11)), kWidth, kHeight / 2,
                  stripeRaster(kWidth, std::vector<int>(kHeight / 2, 3)));
       writeText(dir.file(laserName(25)), "");
     },
     1,
     "frame 11 (00000011.jpg) has 16 profile rows but the frames before it have 32: "
     "\"npoints == -1 || np == npoints\" does not hold\n"},
    {"laser image that cannot be read in the middle",
     [](const TempDir& dir) {
       std::remove(dir.file(laserName(12)).c_str());
       ASSERT_EQ(mkdir(dir.file(laserName(12)).c_str(), 0755), 0);
     },
     1, "quorvellintax: laser image 00000012.jpg cannot be read\n"},
    // The frames after the one that stops the run would each take seconds to
    // read; the workers drop them at once (the harness's minute catches a
    // run that waits for them).
    {"stop with long frames under way",
     [](const TempDir& dir) {
       writeText(dir.file(laserName(5)), "");
       for (int i : {6, 7, 8, 9}) linkToSparseFile(dir, i, 1400LL << 20);
     },
     1, "readJPEG: 00000005.jpg: Empty input file\n"},
    {"few file descriptors", [](const TempDir&) {}, 0, "\nOutputting...\n", 8},
    {"little address space", [](const TempDir&) {}, 0, "\nOutputting...\n", 0, size_t{160} << 20},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class ParallelFrames : public testing::TestWithParam<Case> {};

TEST_P(ParallelFrames, WriteWhatOneCpuWrites) {
  const Case& c = GetParam();
  const size_t cpus = usableProcessorCount();
  if (cpus < 2) GTEST_SKIP() << "needs at least 2 CPUs, has " << cpus;
  if ((c.openFiles > 0 || c.addressSpace > 0) && !limitsUntestable().empty()) {
    GTEST_SKIP() << limitsUntestable();
  }
  TempDir dir;
  writeScan(dir);
  c.spoil(dir);

  RunOptions one;
  one.cpus = 1;
  one.openFiles = c.openFiles;
  one.addressSpace = c.addressSpace;
  const RunResult reference = runProgram(dir.path(), {}, one);
  ASSERT_EQ(reference.exitStatus, c.status) << reference.err;
  EXPECT_TRUE(endsWith(reference.err, c.lastWords)) << reference.err;
  if (c.status != 0) {
    EXPECT_EQ(reference.out, "");
  }

  std::vector<int> counts = {2, 3, 0};  // 0: every CPU the test may use
  for (int count : counts) {
    RunOptions options = one;
    options.cpus = count;
    const RunResult run = runProgram(dir.path(), {}, options);
    const std::string what = count == 0 ? "all CPUs" : std::to_string(count) + " CPUs";
    EXPECT_EQ(run.exitStatus, reference.exitStatus) << what;
    EXPECT_EQ(run.out, reference.out) << what;
    EXPECT_EQ(run.err, reference.err) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Scans, ParallelFrames, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

}  // namespace

// The worker count follows the affinity mask, so that `taskset -c 0` means
// one worker.
TEST(UsableProcessorCount, FollowsTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(usableProcessorCount(), static_cast<size_t>(CPU_COUNT(&saved)));
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(usableProcessorCount(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}
