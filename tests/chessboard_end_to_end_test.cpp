// quorvellintax-calibrate --chessboard end to end: a synthesised pinhole
// scan of a printed chessboard calibrated, and the camera file it writes
// compared with the synthesiser's true one; the same bytes on one CPU as on
// all; and every refusal, with its message, its status and no file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "camera/camera_file.h"
#include "tests/test_support.h"

namespace {

const char kBoard[] = "--camera pinhole --object chessboard --chessboard 9x6 --square 0.012";

void synthesise(const std::string& dir, const std::string& options) {
  const RunResult run = runBinary(QUORVELLINTAX_SYNTH, dir, words(options + " --out ."));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
}

RunResult calibrate(const std::string& dir, const std::string& args, int cpus = 0) {
  RunOptions options;
  options.cpus = cpus;
  return runBinary(QUORVELLINTAX_CALIBRATE, dir, words(args), options);
}

// The value and uncertainty the report gives: "  NAME  value +- sigma".
bool reported(const std::string& err, const std::string& name, double* value, double* sigma) {
  const size_t at = err.find("  " + name + " ");
  return at != std::string::npos &&
         std::sscanf(err.c_str() + at + name.size() + 2, " %lf +- %lf", value, sigma) == 2;
}

ScannerCamera cameraFile(const std::string& path) {
  ScannerCamera scanner;
  CameraFileNotes notes;
  std::string error;
  EXPECT_TRUE(readCameraFile(path, &scanner, &notes, &error)) << error;
  return scanner;
}

// One scan for the calibration's checks: 320 x 240, 72 frames, the board
// standing on the axis and the laser sheet 2 cm off it (so that its line on
// the board sweeps across it),
// the principal point off the middle and a little barrel distortion.
class ChessboardScan : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new TempDir();
    synthesise(dir->path(), std::string(kBoard) +
                                " --board-offset 0 --laser-shift 0.02 --principal 3,-2 --k1 -0.05"
                                " --frames 72"
                                " --size 320x240");
    run = new RunResult(calibrate(dir->path(), "--chessboard 9x6 --square 0.012 -o fitted.yml"));
  }
  static void TearDownTestSuite() {
    delete run;
    delete dir;
  }
  static TempDir* dir;
  static RunResult* run;
};
TempDir* ChessboardScan::dir = nullptr;
RunResult* ChessboardScan::run = nullptr;

TEST_F(ChessboardScan, CameraFileLiesNearTheTruth) {
  ASSERT_EQ(run->exitStatus, 0) << run->err;
  EXPECT_EQ(run->out, "");
  EXPECT_EQ(run->err.rfind("quorvellintax-calibrate: 72 frames of 320 x 240; a board of 9 x 6", 0),
            0u)
      << run->err;
  const ScannerCamera truth = cameraFile(dir->file("camera.yml"));
  const ScannerCamera fitted = cameraFile(dir->file("fitted.yml"));
  double value = 0, sigma = 0;
  ASSERT_TRUE(reported(run->err, "focal length", &value, &sigma)) << run->err;
  EXPECT_NEAR(fitted.camera.fx, truth.camera.fx, 3 * sigma);
  EXPECT_NEAR(fitted.camera.fx, truth.camera.fx, 0.005 * truth.camera.fx);
  EXPECT_EQ(fitted.camera.fx, fitted.camera.fy);
  EXPECT_NEAR(fitted.camera.cx, truth.camera.cx, 1.5);
  EXPECT_NEAR(fitted.camera.cy, truth.camera.cy, 1.5);
  ASSERT_TRUE(reported(run->err, "k1", &value, &sigma)) << run->err;
  EXPECT_NEAR(fitted.camera.k1, truth.camera.k1, 3 * sigma);
  EXPECT_EQ(fitted.camera.p1, 0);
  EXPECT_EQ(fitted.camera.k3, 0);
  EXPECT_EQ(fitted.camera.width, 320);
  EXPECT_EQ(fitted.unit, "m");
  // The axis: the same direction (down, the table turning clockwise), and
  // the fitted line within half a millimetre of the true one at the board.
  EXPECT_GT(dot(fitted.axis.direction, truth.axis.direction), std::cos(0.3 * M_PI / 180));
  const Vec3 off = fitted.axis.point - truth.axis.point;
  const Vec3& d = truth.axis.direction;
  EXPECT_LT(norm(off - dot(off, d) * d), 0.0005);
  // The laser plane: within 0.3 degrees, and within 0.6 mm on the axis.
  const double turn =
      std::acos(std::min(1.0, std::fabs(dot(fitted.laser.normal, truth.laser.normal))));
  EXPECT_LT(turn * 180 / M_PI, 0.3);
  const double sign = dot(fitted.laser.normal, truth.laser.normal) > 0 ? 1 : -1;
  EXPECT_LT(std::fabs(dot(fitted.laser.normal, fitted.axis.point) - fitted.laser.offset -
                      sign * (dot(truth.laser.normal, fitted.axis.point) - truth.laser.offset)),
            0.0006);
  // The corners of a sharp synthesised board are found to about 0.05 pixels.
  const size_t rmsAt = run->err.find("reprojection RMS ");
  ASSERT_NE(rmsAt, std::string::npos) << run->err;
  const double rmsPixels = std::atof(run->err.c_str() + rmsAt + 17);
  EXPECT_GT(rmsPixels, 0.01) << run->err;
  EXPECT_LT(rmsPixels, 0.1) << run->err;
  EXPECT_NE(run->err.find("loosely fixed: "), std::string::npos);
}

TEST_F(ChessboardScan, SameFileOnOneCpuAndToStandardOutput) {
  ASSERT_EQ(run->exitStatus, 0) << run->err;
  const RunResult one = calibrate(dir->path(), "--chessboard 9x6 --square 0.012", 1);
  ASSERT_EQ(one.exitStatus, 0) << one.err;
  EXPECT_EQ(one.out, readText(dir->file("fitted.yml")));
}

// The report up to its last line (where it wrote the file, and the time),
// and the file, alike on 1, 2 and 3 CPUs as on all: the key frames (every
// third of the 72), the searches between them and the fit's workers leave
// nothing to the CPU count.
std::string reportBody(const std::string& report) {
  return report.substr(0, report.rfind("  wrote "));
}

TEST_F(ChessboardScan, SameReportOnEveryCpuCount) {
  ASSERT_EQ(run->exitStatus, 0) << run->err;
  for (int cpus : {1, 2, 3}) {
    const RunResult some = calibrate(dir->path(), "--chessboard 9x6 --square 0.012", cpus);
    ASSERT_EQ(some.exitStatus, 0) << some.err;
    EXPECT_EQ(some.out, readText(dir->file("fitted.yml"))) << cpus << " CPUs";
    EXPECT_EQ(reportBody(some.err), reportBody(run->err)) << cpus << " CPUs";
  }
}

// Each refusal: its status, a one-line message naming the cause, no file.
struct Refusal {
  const char* what;
  const char* scan;  // the synthesiser's options past the board's; empty: the shared scan
  const char* args;
  int status;
  const char* message;
};

class ChessboardRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ChessboardRefusal, SaysWhyAndWritesNothing) {
  const Refusal& r = GetParam();
  TempDir dir;
  if (r.scan[0] != '\0') {
    synthesise(dir.path(),
               std::string(r.scan[0] == '!' ? r.scan + 1 : std::string(kBoard) + " " + r.scan));
  }
  const RunResult run = calibrate(dir.path(), std::string(r.args) + " -o fitted.yml");
  EXPECT_EQ(run.exitStatus, r.status) << run.err;
  EXPECT_EQ(run.err.rfind("quorvellintax-calibrate: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
  if (r.status == 1) {
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  for (const std::string& name : filesIn(dir.path())) EXPECT_NE(name, "fitted.yml");
  EXPECT_EQ(run.out, "");
}

const char kSmall[] = " --size 160x120 --frames 36";
const Refusal kRefusals[] = {
    {"no board: a vase", "!--camera pinhole --object vase --size 160x120 --frames 12",
     "--chessboard 9x6 --square 0.012", 1,
     "a board of 9 x 6 inner corners was found in none of the 12 frames"},
    {"another board size", "--laser-shift 0.02 --size 320x240 --frames 36",
     "--chessboard 7x6 --square 0.012", 1, "a board of 7 x 6 inner corners was found in none"},
    {"too few frames", "--laser-shift 0.02 --size 320x240 --frames 12",
     "--chessboard 9x6 --square 0.012", 1, "at least 8 are needed"},
    {"the laser on the axis", "--board-offset 0 --size 320x240 --frames 72",
     "--chessboard 9x6 --square 0.012", 1, "lie along one line"},
    {"no frames", "", "--chessboard 9x6 --square 0.012", 1, "no frames"},
    {"bad board", "", "--chessboard 9 --square 0.012", 2, "for --chessboard"},
    {"board of like ends", "", "--chessboard 8x6 --square 0.012", 2, "one count must be odd"},
    {"board too small", "", "--chessboard 2x3 --square 0.012", 2, "for --chessboard"},
    {"no square", "", "--chessboard 9x6", 2, "--square S are needed"},
    {"zero square", "", "--chessboard 9x6 --square 0", 2, "for --square"},
    {"bad square", "", "--chessboard 9x6 --square 1cm", 2, "for --square"},
    {"bad unit", "", "--chessboard 9x6 --square 0.012 --unit 1", 2, "for --unit"},
    {"unknown option", "", "--chessboard 9x6 --square 0.012 --box 1x1x1", 2, "unknown option"},
    {"seven settings", "", "--chessboard 9x6 --square 0.012 50 0.3 45 2 2 1 1", 2, "usage"},
};
INSTANTIATE_TEST_SUITE_P(Cases, ChessboardRefusal, ::testing::ValuesIn(kRefusals));

// Frames of two sizes: one frame of another scan's size put in.
TEST(ChessboardMixedSizes, Refused) {
  TempDir dir, other;
  synthesise(dir.path(), std::string(kBoard) + " --laser-shift 0.02" + kSmall);
  synthesise(other.path(), std::string(kBoard) + " --size 120x90 --frames 2");
  writeText(dir.file("00000005.jpg"), readText(other.file("00000001.jpg")));
  const RunResult run = calibrate(dir.path(), "--chessboard 9x6 --square 0.012 -o fitted.yml");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("laser image \"00000005.jpg\" is 120 x 90 pixels, the first frame's "
                         "\"00000000.jpg\" 160 x 120: the frames differ in size"),
            std::string::npos)
      << run.err;
  for (const std::string& name : filesIn(dir.path())) EXPECT_NE(name, "fitted.yml");
}

}  // namespace
