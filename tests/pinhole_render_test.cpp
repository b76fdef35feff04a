// The synthesiser's pinhole camera against the camera model: the stripe it
// renders, triangulated with the camera file it writes, lies on the true
// surface; the printed board is found by OpenCV where the file says; the
// laser lights only what faces it; the bytes do not depend on the threads.
#include "aids/synth/pinhole_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "aids/synth/synth_options.h"
#include "camera/camera_file.h"
#include "image/jpeg.h"
#include "profile/laser_column.h"
#include "profile/stripe.h"
#include "scan/frame_names.h"
#include "tests/test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The synthesiser's options of a command line, and its pinhole scan.
struct Scan {
  SynthOptions options;
  PinholeScan pinhole;
};
Scan parsedScan(const std::string& commandLine) {
  std::vector<std::string> all = words("quorvellintax-synth " + commandLine);
  std::vector<const char*> argv;
  for (const std::string& word : all) argv.push_back(word.c_str());
  Scan scan;
  std::string error;
  EXPECT_TRUE(parseSynthOptions("quorvellintax-synth", static_cast<int>(argv.size()), argv.data(),
                                &scan.options, &error))
      << error;
  EXPECT_TRUE(pinholeScan(scan.options, &scan.pinhole, &error)) << error;
  return scan;
}

// Runs the synthesiser in `dir` and reads back the camera file it wrote.
ScannerCamera writtenScan(const TempDir& dir, const std::string& commandLine) {
  const RunResult run = runBinary(QUORVELLINTAX_SYNTH, dir.path(), words(commandLine + " --out ."));
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.err.find("camera.yml"), std::string::npos) << run.err;
  ScannerCamera scanner;
  CameraFileNotes notes;
  std::string error;
  EXPECT_TRUE(readCameraFile(dir.file("camera.yml"), &scanner, &notes, &error)) << error;
  return scanner;
}

// A point of the camera file's object frame in the shape's program
// coordinates: the file's table origin is the axis point at the camera's
// height, the shapes stand on the table surface, y mirrored, z down.
Vec3 programFromTable(const Scan& scan, const Vec3& table) {
  const double upright = table.z + scan.pinhole.rig.centre.z;
  return {table.x, -table.y, shapeBottom(scan.options.shape) - upright};
}

// Whether a program-coordinates point lies within `margin` radians of a
// checker sector's edge or within `band` of a band's edge, where the albedo
// changes under the stripe and weighs one side of a pixel's footprint.
bool nearCellEdge(const Shape& shape, const Vec3& p, double margin, double band) {
  const double sector = 2 * kPi / 8;
  const double bearing = std::atan2(p.x, p.y) + kPi;
  const double offset = std::fmod(bearing, sector);
  const double bandHeight = (shapeBottom(shape) - shapeTop(shape)) / 6;
  const double bandOffset = std::fmod(p.z - shapeTop(shape), bandHeight);
  return offset < margin || sector - offset < margin || bandOffset < band ||
         bandHeight - bandOffset < band;
}

// The stripe centre of a row of noise-free laser light: the centroid of the
// red light within 6 pixels of its peak; -1 for a row the laser leaves dark.
double lightCentre(const RowLight& light, double minimum) {
  const size_t width = light.laser.size() / 3;
  size_t peak = 0;
  for (size_t x = 1; x < width; ++x) {
    if (light.laser[3 * x] > light.laser[3 * peak]) peak = x;
  }
  if (!(light.laser[3 * peak] > minimum)) return -1;
  double sum = 0, weighted = 0;
  const size_t from = peak >= 6 ? peak - 6 : 0, to = std::min(width - 1, peak + 6);
  for (size_t x = from; x <= to; ++x) {
    sum += light.laser[3 * x];
    weighted += light.laser[3 * x] * static_cast<double>(x);
  }
  return weighted / sum;
}

// The program's stripe centre in row y of a decoded laser image.
StripeRow decodedStripe(const Image& laser, int y) {
  const size_t width = static_cast<size_t>(laser.getWidth());
  std::vector<unsigned char> row(width * LASER_PIXEL_BYTES);
  for (size_t x = 0; x < width; ++x) {
    std::memcpy(&row[x * LASER_PIXEL_BYTES], laser.getRow(y) + x * 3, 3);
  }
  return findStripe(row.data(), width, laserColumn(row.data(), width));
}

// A lens, a principal point off the centre, a tilted camera and a laser
// sheet off the axis and leaning: nothing of the geometry is trivial. The
// cylinder, and the vase, whose side the ray march finds.
const char kLens[] =
    " --height 0.12 --frames 5 --size 320x240 --k1 -0.08 --k2 0.02 --principal 4.5,-3 --tilt 4 "
    "--camera-height 0.07 --laser-shift 0.004 --laser-tilt 3";
const char* const kObjects[] = {"--camera pinhole --object cylinder",
                                "--camera pinhole --object vase"};

}  // namespace

namespace {

// One scan's lit rows through the camera file onto its object's surface.
void checkTriangulation(const std::string& line) {
  TempDir dir;
  const ScannerCamera scanner = writtenScan(dir, line);
  TableFrame frame;
  ASSERT_TRUE(tableFrame(scanner, &frame));
  EXPECT_FALSE(frame.counterClockwise);
  const Scan scan = parsedScan(line);
  const int frames = scan.pinhole.frames, height = scan.pinhole.rig.camera.height;
  // A twentieth of the stripe's sigma on the surface keeps clear of the
  // sector edges' change of albedo.
  const double margin = 8 * scan.pinhole.rig.laserSigma / scan.options.shape.radius;
  const double band = 2 * 0.3 / scanner.camera.fy;  // two rows at the axis
  struct Worst {
    const char* source;
    double bound, worst = 0, sumSquares = 0;
    int points = 0;
  } light = {"noise-free light", 5e-5}, jpeg = {"JPEG frames", 3e-4};
  const auto check = [&](Worst* w, int f, double u, int v) {
    Vec3 object;
    if (!triangulate(scanner, frame, u, v, f, frames, &object)) return;
    const Vec3 p = programFromTable(scan, object);
    const Shape& shape = scan.options.shape;
    if (nearCellEdge(shape, p, margin, band) || p.z < shapeTop(shape) + 0.005 ||
        p.z > shapeBottom(shape) - 0.005) {
      return;
    }
    const double distance = std::fabs(surfaceDistance(shape, p.x, p.y, p.z));
    w->worst = std::max(w->worst, distance);
    w->sumSquares += distance * distance;
    ++w->points;
    EXPECT_LE(distance, w->bound) << w->source << " frame " << f << " row " << v << " u " << u;
  };
  for (int f = 0; f < frames; ++f) {
    JPEG laser;
    ASSERT_TRUE(laser.load(dir.file(laserImageName(f)).c_str()));
    for (int y = 0; y < height; ++y) {
      RowLight row;
      pinholeRow(scan.pinhole, f, y, &row);
      const double u = lightCentre(row, 20);
      if (u < 0) continue;
      check(&light, f, u, y);
      const StripeRow stripe = decodedStripe(laser, y);
      if (stripe.lit && std::fabs(stripe.centre - u) < 3) check(&jpeg, f, stripe.centre, y);
    }
  }
  for (const Worst* w : {&light, &jpeg}) {
    EXPECT_GT(w->points, frames * height / 4) << w->source;
    std::printf("%s: %d points, rms %.3g max %.3g from the surface (%.3g px at the axis)\n",
                w->source, w->points, std::sqrt(w->sumSquares / std::max(1, w->points)), w->worst,
                w->worst * scanner.camera.fx / 0.3);
  }
}

}  // namespace

// Every lit row's stripe centre, from noise-free light and from the JPEG
// frames through the program's stripe finder, triangulated with the camera
// file: the points lie on the cylinder.
TEST(PinholeRender, StripeTriangulatesOntoTrueSurface) {
  for (const char* object : kObjects) {
    SCOPED_TRACE(object);
    checkTriangulation(std::string(object) + kLens);
  }
}
// The lens: the ray of a pixel projects back onto it through the camera
// model's own distortion, across the picture and for lenses of both signs.
TEST(PinholeRender, PixelRaysProjectBackThroughCameraModel) {
  for (const char* lens : {"--k1 0", "--k1 -0.2 --k2 0.05", "--k1 0.15 --k2 -0.02"}) {
    const Scan scan = parsedScan(std::string("--camera pinhole --size 320x240 --principal 7,-5 "
                                             "--tilt 10 ") +
                                 lens);
    const PinholeRig& rig = scan.pinhole.rig;
    double worst = 0;
    for (const double u : {-0.5, 0.0, 100.25, 163.0, 319.5}) {
      for (const double v : {-0.5, 17.0, 118.5, 239.5}) {
        Vec3 direction;
        ASSERT_TRUE(pixelRay(rig, u, v, &direction)) << lens;
        double pu, pv;
        ASSERT_TRUE(
            pixelFromCamera(rig.camera, cameraFromWorld(rig, rig.centre + direction), &pu, &pv));
        worst = std::max(worst, std::hypot(pu - u, pv - v));
      }
    }
    EXPECT_LT(worst, 1e-9) << lens;
  }
}

// The printed board facing the camera at frame 0: OpenCV finds its corners
// in the JPEG colour frame, where the camera file projects them.
TEST(PinholeRender, ChessboardFoundWhereCameraFileProjectsIt) {
  const std::string line =
      "--camera pinhole --object chessboard --frames 4 --size 320x240 --k1 -0.1 "
      "--principal -3,2 --tilt 3";
  TempDir dir;
  const ScannerCamera scanner = writtenScan(dir, line);
  TableFrame frame;
  ASSERT_TRUE(tableFrame(scanner, &frame));
  const Scan scan = parsedScan(line);
  JPEG color;
  ASSERT_TRUE(color.load(dir.file(colorImageName(0)).c_str()));
  cv::Mat gray(color.getHeight(), color.getWidth(), CV_8UC1);
  for (int y = 0; y < gray.rows; ++y) {
    const unsigned char* row = color.getRow(y);
    for (int x = 0; x < gray.cols; ++x) {
      gray.at<unsigned char>(y, x) =
          static_cast<unsigned char>((row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3);
    }
  }
  const cv::Size pattern(9, 6);
  std::vector<cv::Point2f> corners;
  ASSERT_TRUE(cv::findChessboardCorners(gray, pattern, corners));
  cv::cornerSubPix(gray, corners, cv::Size(5, 5), cv::Size(-1, -1),
                   cv::TermCriteria(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, 50, 1e-4));
  // Each found corner against the nearest of the board's corners projected
  // through the camera file (the table origin at the camera's height).
  std::vector<cv::Point2d> projected;
  for (int i = 0; i < 9; ++i) {
    for (int j = 0; j < 6; ++j) {
      const Vec3 object = boardCorner(scan.pinhole.scene, i, j);
      const Vec3 table = {object.x, object.y, object.z - scan.pinhole.rig.centre.z};
      double u, v;
      ASSERT_TRUE(pixelFromCamera(scanner.camera, cameraFromTable(frame, table), &u, &v));
      projected.emplace_back(u, v);
    }
  }
  // The detector's own error on the JPEG picture (measured: rms 0.09, at
  // most 0.17 px) averages out over the corners; a wrong camera file would
  // shift or stretch them all.
  double worst = 0, sumSquares = 0, meanX = 0, meanY = 0;
  for (const cv::Point2f& corner : corners) {
    double nearest = INFINITY;
    cv::Point2d at;
    for (const cv::Point2d& p : projected) {
      if (std::hypot(p.x - corner.x, p.y - corner.y) < nearest) {
        nearest = std::hypot(p.x - corner.x, p.y - corner.y);
        at = p;
      }
    }
    worst = std::max(worst, nearest);
    sumSquares += nearest * nearest;
    meanX += (corner.x - at.x) / corners.size();
    meanY += (corner.y - at.y) / corners.size();
  }
  const double rms = std::sqrt(sumSquares / corners.size());
  EXPECT_LT(worst, 0.3);
  EXPECT_LT(rms, 0.13);
  EXPECT_LT(std::hypot(meanX, meanY), 0.03);
  std::printf("board corners from their projections: rms %.3f max %.3f px, mean (%.3f, %.3f)\n",
              rms, worst, meanX, meanY);
}

// The laser lights only what faces its source, times the albedo: on the
// board facing the camera, the dark squares send back a tenth of the white
// paper's light; turned to face the camera but not the laser, the board
// stays dark in the laser's light.
TEST(PinholeRender, LaserFollowsAlbedoAndLightsOnlyFacingSurfaces) {
  const Scan scan = parsedScan(
      "--camera pinhole --object chessboard --chessboard 8x5 --frames 16 --size 160x120 "
      "--supersample 2 --board-offset 0");
  const PinholeScene& scene = scan.pinhole.scene;
  const PinholeRig& rig = scan.pinhole.rig;
  const int height = rig.camera.height;
  // Frame 0: the stripe runs down the board's middle, across dark and white.
  double darkest = INFINITY, brightest = 0;
  for (int y = 0; y < height; ++y) {
    RowLight row;
    pinholeRow(scan.pinhole, 0, y, &row);
    double peak = 0;
    for (size_t x = 0; x < row.laser.size() / 3; ++x) peak = std::max(peak, row.laser[3 * x]);
    if (peak > 1) {
      darkest = std::min(darkest, peak);
      brightest = std::max(brightest, peak);
    }
  }
  EXPECT_NEAR(darkest / brightest, BOARD_DARK / BOARD_WHITE, 0.02);
  // A frame whose board front faces the camera and not the laser's source.
  int turnedAway = -1;
  for (int f = 0; f < scan.pinhole.frames && turnedAway < 0; ++f) {
    const Vec3 normal =
        worldFromObject(scene.boardNormal, tableTurn(frameTurnRad(f, scan.pinhole.frames)));
    if (dot(normal, unit(rig.centre)) > 0.2 && dot(normal, unit(rig.laserSource)) < -0.2) {
      turnedAway = f;
    }
  }
  ASSERT_GE(turnedAway, 0);
  double seenBoard = 0, laserLight = 0;
  for (int y = 0; y < height; ++y) {
    RowLight row;
    pinholeRow(scan.pinhole, turnedAway, y, &row);
    for (size_t k = 0; k < row.laser.size(); ++k) {
      laserLight = std::max(laserLight, row.laser[k]);
      seenBoard = std::max(seenBoard, row.colour[k]);
    }
  }
  EXPECT_GT(seenBoard, BOARD_WHITE * 0.35);  // the front is in view
  EXPECT_EQ(laserLight, 0);
}

// The frames' bytes are the same on one worker and on several.
TEST(PinholeRender, BytesDoNotDependOnThreads) {
  const Scan scan = parsedScan("--camera pinhole --object box --frames 3 --size 64x48 --wall 0.05");
  TempDir one, three;
  ASSERT_TRUE(writePinholeScan(one.path(), scan.pinhole, 2, 1));
  ASSERT_TRUE(writePinholeScan(three.path(), scan.pinhole, 2, 3));
  ASSERT_EQ(filesIn(one.path()), filesIn(three.path()));
  EXPECT_EQ(filesIn(one.path()).size(), 6u);
  for (const std::string& name : filesIn(one.path())) {
    EXPECT_EQ(readText(one.file(name)), readText(three.file(name))) << name;
  }
}

// --camera model is the default: the same bytes with it as without it.
TEST(PinholeRender, ModelCameraIsTheDefault) {
  TempDir plain, model;
  const std::string line = "--object sphere --frames 2 --size 48x32 --out .";
  EXPECT_EQ(runBinary(QUORVELLINTAX_SYNTH, plain.path(), words(line)).exitStatus, 0);
  EXPECT_EQ(
      runBinary(QUORVELLINTAX_SYNTH, model.path(), words(line + " --camera model")).exitStatus, 0);
  ASSERT_EQ(filesIn(plain.path()), filesIn(model.path()));
  for (const std::string& name : filesIn(plain.path())) {
    EXPECT_EQ(readText(plain.file(name)), readText(model.file(name))) << name;
  }
}

// A pinhole command line the synthesiser cannot take: status 2, a message
// naming the tool, nothing written.
TEST(PinholeRender, RefusesBadPinholeCommandLines) {
  for (const char* line :
       {"--k1 0.1", "--object chessboard", "--camera pinhole --k1 -5", "--camera lens",
        "--camera pinhole --supersample 0", "--camera pinhole --chessboard 9",
        "--camera pinhole "
        "--square 0",
        "--camera pinhole --tilt 90", "--camera pinhole --laser-shift 0.2",
        "--camera pinhole --object chessboard --square 0.1", "--camera pinhole --principal 3"}) {
    TempDir dir;
    const RunResult run =
        runBinary(QUORVELLINTAX_SYNTH, dir.path(), words(std::string(line) + " --out scan"));
    EXPECT_EQ(run.exitStatus, 2) << line;
    EXPECT_EQ(run.err.rfind("quorvellintax-synth: ", 0), 0u) << line << ": " << run.err;
    EXPECT_TRUE(filesIn(dir.path()).empty()) << line;
  }
}

// The object shadows what stands behind it from the laser: the back wall
// adds no light to the rows where the cylinder stands in the sheet, and
// lights the rows above it.
TEST(PinholeRender, ObjectShadowsTheWall) {
  const std::string line =
      "--camera pinhole --object cylinder --radius 0.03 --height 0.06 --camera-height 0.03 "
      "--frames 4 --size 160x120 --supersample 2";
  const Scan bare = parsedScan(line), walled = parsedScan(line + " --wall 0.05");
  const auto laserSum = [](const Scan& scan, int row) {
    RowLight light;
    pinholeRow(scan.pinhole, 1, row, &light);
    double sum = 0;
    for (const double level : light.laser) sum += level;
    return sum;
  };
  // Rows 50 .. 70 look at the cylinder's middle third, rows 0 .. 5 above it.
  for (int row = 50; row <= 70; ++row) {
    EXPECT_GT(laserSum(bare, row), 10) << row;
    EXPECT_EQ(laserSum(walled, row), laserSum(bare, row)) << row;
  }
  for (int row = 0; row <= 5; ++row) {
    EXPECT_EQ(laserSum(bare, row), 0) << row;
    EXPECT_GT(laserSum(walled, row), 10) << row;
  }
}
