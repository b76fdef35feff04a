// The box check: the turned rectangle fitted to points on its sides (with
// strays), and quorvellintax-calibrate --calibration end to end on a scan
// synthesised with a pinhole camera and its true camera file: each of the
// box's dimensions within 0.1 %, and what cannot be checked refused with a
// message and no sizes.
#include "calibrate/box_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "calibrate/lit_points.h"
#include "calibrate/rectangle_fit.h"
#include "tests/test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Points along the sides of a rectangle, as a scan's frames see them: a
// stretch of each side, a few points to a place; a deterministic wobble of
// `noise` across the side, and every `strayEvery`th point thrown inside.
std::vector<PlanePoint> sidePoints(double centreX, double centreY, double turnDeg, double halfX,
                                   double halfY, double noise, int strayEvery) {
  std::vector<PlanePoint> points;
  const double turn = turnDeg * kPi / 180, c = std::cos(turn), s = std::sin(turn);
  int n = 0;
  for (int side = 0; side < 4; ++side) {
    for (int k = 0; k < 40; ++k) {
      const double t = -0.9 + 1.8 * k / 39;  // along the side, -0.9 .. 0.9 of its half length
      for (int repeat = 0; repeat < 3; ++repeat, ++n) {
        const double wobble = noise * std::sin(1.7 * n);
        double ax = 0, ay = 0;  // in the rectangle's own axes
        if (side < 2) {
          ax = (side == 0 ? 1 : -1) * (halfX + wobble);
          ay = t * halfY;
        } else {
          ax = t * halfX;
          ay = (side == 2 ? 1 : -1) * (halfY + wobble);
        }
        if (strayEvery > 0 && n % strayEvery == 0) {
          ax *= 0.5;
          ay *= 0.3;
        }
        points.push_back({centreX + ax * c - ay * s, centreY + ax * s + ay * c});
      }
    }
  }
  return points;
}

}  // namespace

TEST(BoxCheckRectangle, FitsTheSidesOfATurnedRectangle) {
  const struct {
    const char* what;
    double centreX, centreY, turnDeg, halfX, halfY;
    int strayEvery;
  } cases[] = {
      {"turned 30 degrees", 0.05, -0.02, 30, 0.05, 0.025, 0},
      {"turned 70 degrees, strays", -0.03, 0.04, 70, 0.04, 0.02, 13},
      {"square, turned 10 degrees", 0.02, 0.03, 10, 0.03, 0.03, 0},
      {"the long side across, turned -40 degrees, strays", 0.0, 0.06, -40, 0.02, 0.06, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RectangleFit fit = fitRectangle(
        sidePoints(c.centreX, c.centreY, c.turnDeg, c.halfX, c.halfY, 1e-5, c.strayEvery));
    ASSERT_TRUE(fit.found);
    // The rectangle is the same one turned by a quarter turn with its half
    // sizes swapped: compare sizes sorted and the turn modulo a quarter turn.
    EXPECT_NEAR(std::max(fit.halfX, fit.halfY), std::max(c.halfX, c.halfY), 2e-6);
    EXPECT_NEAR(std::min(fit.halfX, fit.halfY), std::min(c.halfX, c.halfY), 2e-6);
    EXPECT_NEAR(fit.centreX, c.centreX, 2e-6);
    EXPECT_NEAR(fit.centreY, c.centreY, 2e-6);
    const double quarter = kPi / 2;
    const double turnOff = std::remainder(fit.turnRad - c.turnDeg * kPi / 180, quarter);
    EXPECT_NEAR(turnOff, 0, 1e-4);
    EXPECT_LT(fit.rms, 2e-5);
    for (const int count : fit.sidePoints) EXPECT_GT(count, 60);
  }
}

// A circle is no rectangle: the best one lies far from the points, beyond
// what the box check accepts.
TEST(BoxCheckRectangle, ACircleIsNoRectangle) {
  std::vector<PlanePoint> points;
  for (int k = 0; k < 400; ++k) {
    const double a = 2 * kPi * k / 400;
    points.push_back({0.01 + 0.04 * std::cos(a), 0.04 * std::sin(a)});
  }
  const RectangleFit fit = fitRectangle(points);
  const double shorter = 2 * std::min(fit.halfX, fit.halfY);
  EXPECT_TRUE(!fit.found || fit.rms > CHECK_MAX_RMS_SHARE * shorter ||
              fit.kept < CHECK_MIN_KEPT * 400)
      << fit.rms << " " << fit.kept;
}

TEST(BoxCheckRectangle, TooFewPointsFitNothing) {
  EXPECT_FALSE(fitRectangle({{0, 0}, {1, 0}, {0, 1}}).found);
  EXPECT_FALSE(fitRectangle({}).found);
}

namespace {

// A pinhole camera 0.3 from a vertical axis, the laser plane through the
// axis at 45 degrees to the camera's view, 320 x 240.
ScannerCamera plainScanner() {
  ScannerCamera s;
  s.camera.fx = s.camera.fy = 400;
  s.camera.cx = 159.5;
  s.camera.cy = 119.5;
  s.camera.width = 320;
  s.camera.height = 240;
  s.axis.point = {0, 0, 0.3};
  s.axis.direction = {0, 1, 0};
  s.laser.normal = unit(Vec3{1, 0, -1});
  s.laser.offset = dot(s.laser.normal, s.axis.point);
  return s;
}

constexpr double kCentre = 150.3;  // the stripe's column in every lit row
constexpr double kFull = 120;      // a full row's contrast
constexpr double kFloor = 4;       // a dark row's

// Frames whose rows 60 .. 180 see the stripe, with the given contrasts of
// the end rows and the rows beyond them (-1: a dark row of the floor's
// contrast; a row of half a full row's contrast or more is lit). With
// `litBeyond`, row 58 above the dark row 59 is lit, off the stripe's column
// (the laser on another side).
ScanColumns edgeScan(double top, double above, double bottom, double below, bool litBeyond) {
  ScanColumns scan;
  scan.width = 320;
  scan.height = scan.rowCount = 240;
  std::vector<RowColumn> rows(240);
  for (int r = 0; r < 240; ++r) {
    RowColumn& row = rows[static_cast<size_t>(r)];
    row.contrast = kFloor;
    row.dimCentre = kCentre + 3 * std::sin(r);  // the noise's brightest pixel, near the stripe
    if (r < 60 || r > 180) continue;
    row.column = 150;
    row.centre = row.dimCentre = kCentre;
    row.contrast = kFull;
  }
  const auto set = [&](int r, double contrast) {
    RowColumn& row = rows[static_cast<size_t>(r)];
    if (contrast == -1) return;
    if (contrast >= 0.5 * kFull) {
      row.column = 150;
      row.centre = kCentre;
    }
    row.dimCentre = kCentre;
    row.contrast = contrast;
  };
  if (litBeyond) {
    RowColumn& row = rows[58];
    row.column = 170;
    row.centre = row.dimCentre = kCentre + 20;
    row.contrast = kFull;
  }
  set(60, top);
  set(59, above);
  set(180, bottom);
  set(181, below);
  scan.frames.assign(20, rows);
  return scan;
}

}  // namespace

// Each edge between rows from the shares of a full row's light that its
// end row and the row beyond it catch together; a run whose rows beyond go
// on lit has no edge there.
TEST(BoxCheckEdges, PlacesEachEdgeBetweenRows) {
  const ScannerCamera scanner = plainScanner();
  TableFrame table;
  ASSERT_TRUE(tableFrame(scanner, &table));
  const struct {
    const char* what;
    double top, above, bottom, below;
    double topEdge, bottomEdge;  // rows; NAN: no height
    bool litBeyond = false;
  } cases[] = {
      {"edges on the rows' borders", kFull, -1, kFull, -1, 59.5, 180.5},
      {"edges within the end rows", 0.5 * kFull, -1, 0.75 * kFull, -1, 60.0, 180.25},
      {"edges within the rows beyond", kFull, kFloor + 0.3 * (kFull - kFloor), kFull,
       kFloor + 0.45 * (kFull - kFloor), 59.2, 180.95},
      // JPEG's smoothing moves some of an end row's light beyond it.
      {"light spilt beyond the ends", 0.9 * kFull, kFloor + 0.1 * (kFull - kFloor), 0.6 * kFull,
       kFloor + 0.05 * (kFull - kFloor), 59.5, 180.15},
      {"a top that is not an edge", kFull, -1, kFull, -1, NAN, NAN, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ScanColumns scan = edgeScan(c.top, c.above, c.bottom, c.below, c.litBeyond);
    const LitPoints lit = findLitPoints(scan, scanner, table);
    EXPECT_EQ(lit.framesWithRuns, 20);
    if (std::isnan(c.topEdge)) {
      EXPECT_TRUE(lit.heights.empty());
      continue;
    }
    ASSERT_EQ(lit.heights.size(), 20u);
    Vec3 top, bottom;
    ASSERT_TRUE(triangulate(scanner, table, kCentre, c.topEdge, 0, 20, &top));
    ASSERT_TRUE(triangulate(scanner, table, kCentre, c.bottomEdge, 0, 20, &bottom));
    for (const double height : lit.heights) EXPECT_NEAR(height, top.z - bottom.z, 1e-9);
  }
}

namespace {

// One pinhole scan of a box, with its true camera file, for every end-to-end
// case: 640 x 480, 100 frames, the 50 0.3 45 scanner, a box 80 x 40 x 100
// mm standing off the axis.
const char kBox[] = "0.08x0.04x0.1";
const double kTruth[] = {0.08, 0.04, 0.1};

class BoxCheckRun : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scan_ = new TempDir;
    RunOptions native;
    native.native = QUORVELLINTAX_HOST_SYNTH;
    const RunResult run =
        runBinary(QUORVELLINTAX_SYNTH, scan_->path(),
                  words(std::string("--camera pinhole --object box --frames 100 --box ") + kBox +
                        " --box-centre 0.04,0.02 --box-turn 20 --out . 50 0.3 45 2 2 1 1 0"),
                  native);
    synthStatus_ = run.exitStatus;
    synthError_ = run.err;
  }
  static void TearDownTestSuite() {
    delete scan_;
    scan_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(synthStatus_, 0) << synthError_; }

  static TempDir* scan_;
  static int synthStatus_;
  static std::string synthError_;
};

TempDir* BoxCheckRun::scan_ = nullptr;
int BoxCheckRun::synthStatus_ = -1;
std::string BoxCheckRun::synthError_;

}  // namespace

TEST_F(BoxCheckRun, MeasuresEachDimensionWithinATenthOfAPercent) {
  const RunResult run = runBinary(QUORVELLINTAX_CALIBRATE, scan_->path(),
                                  {"--calibration", "camera.yml", "--box", kBox});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err.rfind("quorvellintax-calibrate: 100 frames of 640 x 480", 0), 0u) << run.err;
  std::istringstream lines(run.out);
  const char* names[] = {"width", "depth", "height"};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(names[k]);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << run.out;
    char name[16] = {0};
    double measured = 0, given = 0, percent = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%15s %lf (given %lf, %lf %%)", name, &measured, &given,
                          &percent),
              4)
        << line;
    EXPECT_STREQ(name, names[k]);
    EXPECT_DOUBLE_EQ(given, kTruth[k]);
    const double error = 100 * (measured - kTruth[k]) / kTruth[k];
    EXPECT_NEAR(percent, error, 0.001) << line;
    EXPECT_LE(std::fabs(error), 0.1) << line;
  }
  std::string extra;
  EXPECT_FALSE(std::getline(lines, extra)) << run.out;
}

// What cannot be checked: a message naming the file or the trouble, status
// 1 (the files) or 2 (the command line), and no sizes.
TEST_F(BoxCheckRun, RefusesWhatItCannotCheck) {
  const std::string camera = readText(scan_->file("camera.yml"));
  std::string smaller = camera;
  const size_t width = smaller.find("image_width: 640");
  const size_t height = smaller.find("image_height: 480");
  ASSERT_NE(width, std::string::npos);
  ASSERT_NE(height, std::string::npos);
  smaller.replace(height, 17, "image_height: 240");
  smaller.replace(width, 16, "image_width: 320");
  writeText(scan_->file("small.yml"), smaller);
  writeText(scan_->file("notes.yml"), "%YAML:1.0\n---\nexposure: 3\n");

  const struct {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {"a camera file of another picture size",
       {"--calibration", "small.yml", "--box", kBox},
       1,
       "camera file small.yml is for pictures of 320 x 240, the scan's are 640 x 480"},
      {"not a camera file", {"--calibration", "notes.yml", "--box", kBox}, 1, "notes.yml"},
      {"no camera file",
       {"--calibration", "none.yml", "--box", kBox},
       1,
       "cannot open camera file none.yml"},
      {"settings besides",
       {"--calibration", "camera.yml", "--box", kBox, "50", "0.3", "45", "2", "2", "1", "1", "0"},
       2,
       "--calibration takes no settings"},
      {"no --box", {"--calibration", "camera.yml"}, 2, "--box WxDxH is needed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = runBinary(QUORVELLINTAX_CALIBRATE, scan_->path(), c.args);
    EXPECT_EQ(run.exitStatus, c.status) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("quorvellintax-calibrate: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

// A scan of something that is not a box (a cylinder on the axis), checked
// with its own true camera file: refused for its points.
TEST(BoxCheck, RefusesPointsThatShowNoBox) {
  TempDir dir;
  RunOptions native;
  native.native = QUORVELLINTAX_HOST_SYNTH;
  const RunResult synth = runBinary(
      QUORVELLINTAX_SYNTH, dir.path(),
      words("--camera pinhole --object cylinder --frames 24 --size 320x240 --out . 50 0.3 45 2 2 "
            "1 1 0"),
      native);
  ASSERT_EQ(synth.exitStatus, 0) << synth.err;
  const RunResult run = runBinary(QUORVELLINTAX_CALIBRATE, dir.path(),
                                  {"--calibration", "camera.yml", "--box", kBox});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("quorvellintax-calibrate: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("the points do not show a box"), std::string::npos) << run.err;
}
