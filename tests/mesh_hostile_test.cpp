// The mesh tool on hostile scans and machines: the table of scans that must
// be refused (no laser line in the laser images, damaged laser images under
// --strict) or meshed with a warning, and of tight limits (descriptors,
// address space) under which the mesh must be the one of an unlimited run.
// Every case ends without a signal, with its status, its message, and no
// output file unless the status is 0. Beside the table, the library's
// parts: settings no scanner has (NaN, infinite, huge) handed to the meshing
// directly, the workers' fallbacks when threads or memory run out, the
// evidence of a laser line and the failures' one-line text.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "aids/synth/render.h"
#include "mesh/failure_text.h"
#include "mesh/laser_evidence.h"
#include "mesh/mesh_workers.h"
#include "mesh/scan_mesh.h"
#include "mesh/scan_samples.h"
#include "scan/frame_names.h"
#include "tests/test_support.h"

namespace {

constexpr int FRAMES = 24;
const std::vector<std::string> kDefaults = {"50", "0.3", "45", "2", "2", "1", "1", "0"};
const std::string kLaser1 = laserImageName(1);

// A small scan of a vase, FRAMES frames of 160 x 120.
void writeVaseScan(const TempDir& dir) {
  const ScanSettings s = settingsFrom(kDefaults);
  const ScanGeometry g = scanGeometry(s, 160, 120, FRAMES);
  Shape shape = makeShape(ShapeKind::kVase, rowHeight(g, 60));
  ASSERT_TRUE(writeScan(dir.path(), shape, g, PictureOptions(), s.FRAME_SKIP));
}

// Every laser image replaced by its frame's color image, as when the laser
// was off and the color shot was taken twice.
void colorOverLaser(const TempDir& dir) {
  for (int f = 0; f < FRAMES; ++f) {
    writeText(dir.file(laserImageName(f)), readText(dir.file(colorImageName(f))));
  }
}

// Frame 1's laser image with a marker planted in the middle of its
// entropy-coded data, where the decoder takes it for the data's end.
void garbleLaser(const TempDir& dir) {
  std::string bytes = readText(dir.file(kLaser1));
  const size_t middle = bytes.size() / 2;
  bytes[middle] = '\xff';
  bytes[middle + 1] = '\xd3';
  writeText(dir.file(kLaser1), bytes);
}

struct Case {
  const char* name;
  std::function<void(const TempDir&)> damage;  // applied to the vase's scan
  std::vector<std::string> args;               // besides "-o mesh.ply"
  int status;
  std::string mention;  // text standard error must contain
  // For status 0: the mesh must be the one of the undamaged scan without
  // limits (the limits' cases), or may differ (a damaged frame's).
  bool sameMesh = false;
  RunOptions options = {};
  bool needsLimits = false;  // the case sets process limits (not under a sanitizer)
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

RunOptions onCpus(int cpus, size_t openFiles, size_t addressSpace) {
  RunOptions options;
  options.cpus = cpus;
  options.openFiles = openFiles;
  options.addressSpace = addressSpace;
  return options;
}

const char kNoLine[] = "quorvellintax-mesh: the laser images show no laser line: in ";
const char kCutWarning[] =
    "quorvellintax-mesh: warning: laser image \"00000001.jpg\" is damaged (Premature end of JPEG "
    "file): the mesh may be wrong there\n";
const char kStrictRefusal[] =
    "quorvellintax-mesh: laser image \"00000001.jpg\" is damaged (Premature end of JPEG file): "
    "--strict refuses a scan with a damaged laser image\n";

std::vector<Case> hostileCases() {
  const auto none = [](const TempDir&) {};
  const auto cutHalf = [](const TempDir& d) { cut(d.file(kLaser1), 0.5); };
  return {
      {"color images in the laser images' place", colorOverLaser, {}, 1, kNoLine},
      {"laser image cut at 50 %", cutHalf, {}, 0, kCutWarning},
      {"laser image cut at 50 % with strict", cutHalf, {"--strict"}, 1, kStrictRefusal},
      {"laser image garbled",
       garbleLaser,
       {},
       0,
       "quorvellintax-mesh: warning: laser image \"00000001.jpg\" is damaged ("},
      {"laser image garbled with strict",
       garbleLaser,
       {"--strict"},
       1,
       "--strict refuses a scan with a damaged laser image\n"},
      {"8 descriptors on 3 CPUs", none, {}, 0, "rows lit", true, onCpus(3, 8, 0), true},
      {"8 descriptors on 6 CPUs", none, {}, 0, "rows lit", true, onCpus(6, 8, 0), true},
      {"6 descriptors on every CPU", none, {}, 0, "rows lit", true, onCpus(0, 6, 0), true},
      {"100 MB of address space on 3 CPUs",
       none,
       {},
       0,
       "rows lit",
       true,
       onCpus(3, 0, size_t{100} << 20),
       true},
      {"100 MB of address space on 6 CPUs",
       none,
       {},
       0,
       "rows lit",
       true,
       onCpus(6, 0, size_t{100} << 20),
       true},
      {"40 MB of address space on every CPU",
       none,
       {},
       0,
       "rows lit",
       true,
       onCpus(0, 0, size_t{40} << 20),
       true},
  };
}

class MeshHostile : public testing::TestWithParam<Case> {};

TEST_P(MeshHostile, EndsWithItsStatusAndMessageAndNoFileUnlessMeshed) {
  const Case& c = GetParam();
  if (c.needsLimits && !limitsUntestable().empty()) GTEST_SKIP() << limitsUntestable();
  TempDir dir;
  writeVaseScan(dir);
  std::string plain;
  if (c.sameMesh) {
    const RunResult reference = runBinary(QUORVELLINTAX_MESH_BINARY, dir.path(), {});
    ASSERT_EQ(reference.exitStatus, 0) << reference.err;
    plain = reference.out;
  }
  const std::vector<std::string> before = filesIn(dir.path());
  c.damage(dir);
  std::vector<std::string> args = {"-o", "mesh.ply"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const RunResult run = runBinary(QUORVELLINTAX_MESH_BINARY, dir.path(), args, c.options);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, c.status) << run.err;
  EXPECT_NE(run.err.find(c.mention), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  std::vector<std::string> after = filesIn(dir.path());
  if (c.status == 0) {
    std::vector<std::string> expected = before;
    expected.push_back("mesh.ply");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
    if (c.sameMesh) {
      EXPECT_TRUE(readText(dir.file("mesh.ply")) == plain) << "the mesh differs";
    }
  } else {
    EXPECT_EQ(after, before) << "a file is left";
  }
}

// The case's description as its test's name.
std::string caseName(const testing::TestParamInfo<Case>& info) {
  return testNameOf(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Table, MeshHostile, testing::ValuesIn(hostileCases()), caseName);

// A laser image cut short is told in one line, the warning or the --strict
// refusal, which names the decoder's words: the decoder's own line saying
// them is not there too.
TEST(MeshHostileDamage, CutLaserImageIsToldInOneLine) {
  TempDir dir;
  writeVaseScan(dir);
  cut(dir.file(kLaser1), 0.5);
  const struct {
    std::vector<std::string> args;
    int status;
    const char* line;
  } runs[] = {{{"-o", "mesh.ply"}, 0, kCutWarning},
              {{"-o", "mesh.ply", "--strict"}, 1, kStrictRefusal}};
  for (const auto& r : runs) {
    const RunResult run = runBinary(QUORVELLINTAX_MESH_BINARY, dir.path(), r.args);
    EXPECT_EQ(run.exitStatus, r.status) << run.err;
    size_t naming = 0;  // lines that name the cut image
    for (size_t at = 0; at < run.err.size();) {
      size_t end = run.err.find('\n', at);
      if (end == std::string::npos) end = run.err.size();
      const std::string line = run.err.substr(at, end - at + 1);
      if (line.find("00000001.jpg") != std::string::npos) {
        ++naming;
        EXPECT_EQ(line, r.line);
      }
      at = end + 1;
    }
    EXPECT_EQ(naming, 1u) << run.err;
  }
}

// Runs `body` in the directory `dir` and comes back.
void inDirectory(const std::string& dir, const std::function<void()>& body) {
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0) << dir;
  body();
  ASSERT_EQ(chdir(here), 0);
}

// Settings that no scanner has, handed straight to the reading and the
// meshing as a caller that skips the command line's checks would: each
// gives a mesh or a one-line refusal, and nothing thrown (CGAL's failed
// assertions among it) leaves the library.
TEST(MeshHostileSettings, NoneThrowsOrAborts) {
  TempDir dir;
  writeVaseScan(dir);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Settings {
    const char* name;
    float hfov, distance, laserOffset;
  } cases[] = {
      {"HFOV nan", nan, 0.3f, 45},
      {"HFOV inf", inf, 0.3f, 45},
      {"HFOV 1e308", inf, 0.3f, 45},  // 1e308 and 1e300 are infinite in float        {"LASER_OFFSET
                                      // nan", 50, 0.3f, nan},
      {"CAMERA_DISTANCE nan", 50, nan, 45},
      {"CAMERA_DISTANCE 1e300", 50, inf, 45},
  };
  size_t refused = 0;
  for (const Settings& c : cases) {
    const ScanSettings settings =
        makeScanSettings(c.hfov, c.distance, c.laserOffset, 2, 2, 1, 1, false);
    inDirectory(dir.path(), [&]() {
      ScanSamples scan;
      std::string error;
      bool read = false;
      ASSERT_NO_THROW(read = readScanSamples(settings, FRAMES, false, &scan, &error)) << c.name;
      if (!read) {
        ++refused;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name << ": " << error;
        return;
      }
      TriangleMesh mesh;
      MeshReport report;
      bool meshed = false;
      ASSERT_NO_THROW(meshed = meshFromSamples(scan, settings, &mesh, &report, &error)) << c.name;
      if (meshed) return;
      ++refused;
      EXPECT_FALSE(error.empty()) << c.name;
      EXPECT_EQ(error.find('\n'), std::string::npos) << c.name << ": " << error;
      EXPECT_TRUE(mesh.faces.empty()) << c.name;
    });
  }
  // Without a geometry there is no surface to close.
  EXPECT_EQ(refused, sizeof cases / sizeof cases[0]);
}

// A failure's text as a refusal shows it: CGAL's lines joined, one line.
TEST(MeshHostileSettings, FailureTextIsOneLine) {
  EXPECT_EQ(failureText("CGAL ERROR: assertion violation!\nExpr: P.front() == P.back()\nFile: "
                        "/usr/include/CGAL/x.h\nLine: 787\n"),
            "CGAL ERROR: assertion violation!; Expr: P.front() == P.back(); File: "
            "/usr/include/CGAL/x.h; Line: 787");
  EXPECT_EQ(failureText("  std::bad_array_new_length \t too\r\n"), "std::bad_array_new_length too");
  EXPECT_EQ(failureText(""), "no reason given");
  EXPECT_EQ(failureText(nullptr), "no reason given");
  const std::string longText(5000, 'x');
  EXPECT_EQ(failureText(longText.c_str()).size(), MAX_FAILURE_TEXT);
}

// A lit row as the stripe finder gives it: its peak, background and noise.
StripeRow litRow(double peak, double background) {
  StripeRow row;
  row.lit = true;
  row.column = 10;
  row.centre = 10;
  row.pixels = 5;
  row.peak = peak;
  row.background = background;
  row.noise = 2;
  row.contrast = peak - background;
  return row;
}

ProfilePoint colourAt(double level) {
  const float quarter = static_cast<float>(level / 12);  // each channel a third, divided by 4
  return ProfilePoint{0, 0, 0, quarter, quarter, quarter};
}

TEST(LaserEvidence, TellsALaserLineFromAPictureOfTheScene) {
  // A laser on a dim scene whose color shot is brighter, darker, or as
  // bright by chance in one row: a line.
  const std::vector<StripeRow> stripes = {litRow(300, 40), litRow(300, 40), litRow(300, 40),
                                          StripeRow{}};
  const std::vector<ProfilePoint> laser = {colourAt(600), colourAt(90), colourAt(301),
                                           colourAt(300)};
  const LaserEvidence line = frameEvidence(stripes, laser);
  EXPECT_EQ(line.litRows, 3u);
  EXPECT_EQ(line.comparedRows, 3u);
  EXPECT_EQ(line.unchangedRows, 1u);
  EXPECT_EQ(laserLineDoubt(line), "");

  // The color image at the stripe as the laser image shows it: no line.
  const std::vector<ProfilePoint> same = {colourAt(300), colourAt(303), colourAt(297), colourAt(0)};
  const LaserEvidence copied = frameEvidence(stripes, same);
  EXPECT_EQ(copied.unchangedRows, 3u);
  EXPECT_EQ(laserLineDoubt(copied).rfind(
                "the laser images show no laser line: in 3 of 3 rows lit the color image is the "
                "same as the laser image at the stripe",
                0),
            0u)
      << laserLineDoubt(copied);

  // Clipped peaks are not compared: a white object in a bright color shot
  // is as bright as a clipped laser.
  const LaserEvidence clipped =
      frameEvidence({litRow(765, 40), litRow(765, 40)}, {colourAt(765), colourAt(765)});
  EXPECT_EQ(clipped.comparedRows, 0u);
  EXPECT_EQ(laserLineDoubt(clipped), "");

  // The frames' evidence adds up.
  const LaserEvidence both = combined(line, copied);
  EXPECT_EQ(both.litRows, 6u);
  EXPECT_EQ(both.unchangedRows, 4u);
  EXPECT_NE(laserLineDoubt(both), "");
  EXPECT_EQ(laserLineDoubt(LaserEvidence{}), "");
}

// A work range of which the first call, on whichever worker, runs out of
// memory: the whole range is done again in the calling thread, and every
// index ends with its value.
TEST(MeshWorkers, ARangeShortOfMemoryIsDoneAgainAlone) {
  if (meshWorkerCount(1000) < 2) GTEST_SKIP() << "one worker";
  std::atomic<bool> thrown{false};
  std::vector<int> squares(100000, -1);
  forEachChunk(squares.size(), 16, [&](size_t begin, size_t end) {
    if (!thrown.exchange(true)) throw std::bad_alloc();
    for (size_t i = begin; i < end; ++i) squares[i] = static_cast<int>(i % 1000) * 3;
  });
  EXPECT_TRUE(thrown.load());
  for (size_t i = 0; i < squares.size(); ++i) {
    ASSERT_EQ(squares[i], static_cast<int>(i % 1000) * 3) << i;
  }
}

// In a child process that may start no thread (RLIMIT_NPROC at 1, as a
// plain user; root drops to nobody first): the work is done in the calling
// thread alone. The child's status says how it went.
TEST(MeshWorkers, NoThreadToBeHadLeavesTheCallingThread) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    const struct rlimit one = {1, 1};
    if (setrlimit(RLIMIT_NPROC, &one) != 0) _exit(4);
    std::atomic<size_t> done{0};
    try {
      runOnWorkers(8, [&]() { done += 1; });
      if (done.load() < 1) _exit(5);
      std::vector<int> values(50000, 0);
      forEachChunk(values.size(), 16, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) values[i] = 1;
      });
      for (int v : values) {
        if (v != 1) _exit(6);
      }
    } catch (...) {
      _exit(7);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
