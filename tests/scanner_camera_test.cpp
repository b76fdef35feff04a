// The real camera's model: its projection against OpenCV's own, the
// inverse of the distortion, the table frame and the triangulation of a
// stripe centre, and the camera file.
#include "camera/scanner_camera.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#ifdef QUORVELLINTAX_HAVE_OPENCV
#include <opencv2/calib3d.hpp>

#include "camera/camera_file.h"
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;

// A scanner like a maker's: 640 x 480 at about 50 degrees, a lens with
// barrel distortion, the camera 0.3 from the axis, raised and tilted down,
// the laser plane off the axis and leaning a little, the table turning
// clockwise seen from above (the axis's direction pointing down).
ScannerCamera makerScanner() {
  ScannerCamera s;
  s.camera = {686.3, 686.3, 331.5, 236.0, -0.12, 0.05, 0.0004, -0.0003, 0, 640, 480};
  const double tilt = 6 * kPi / 180;
  // Camera looks along +z; the axis stands 0.3 ahead, 0.04 below the centre.
  s.axis.point = {0.002, 0.04, 0.3};
  s.axis.direction = {0, std::cos(tilt), std::sin(tilt)};  // down the picture: clockwise
  // The laser comes from the camera's left at about 45 degrees to its view.
  const double lean = 1 * kPi / 180;
  const Vec3 normal = unit(Vec3{std::cos(kPi / 4), std::sin(lean), std::sin(kPi / 4)});
  s.laser.normal = normal;
  s.laser.offset = dot(normal, Vec3{0.003, 0.04, 0.3});
  return s;
}

TEST(ScannerCamera, DistortionInvertsOverThePicture) {
  const ScannerCamera s = makerScanner();
  for (double v = 0; v <= 480; v += 40) {
    for (double u = 0; u <= 640; u += 40) {
      Vec3 ray;
      ASSERT_TRUE(cameraFromPixel(s.camera, u, v, &ray)) << u << " " << v;
      double pu, pv;
      ASSERT_TRUE(pixelFromCamera(s.camera, ray, &pu, &pv));
      EXPECT_NEAR(pu, u, 1e-8);
      EXPECT_NEAR(pv, v, 1e-8);
    }
  }
}

TEST(ScannerCamera, NoRayWhereTheLensHasNoInverse) {
  ScannerCamera s = makerScanner();
  s.camera.k1 = -2;  // folds back on itself a little beyond the picture
  Vec3 ray;
  EXPECT_FALSE(cameraFromPixel(s.camera, 5000, 5000, &ray));
  s.camera.fx = 0;
  EXPECT_FALSE(cameraFromPixel(s.camera, 100, 100, &ray));
  EXPECT_FALSE(cameraFromPixel(makerScanner().camera, NAN, 100, &ray));
}

TEST(ScannerCamera, TableFrameStandsOnTheAxisUpright) {
  const ScannerCamera s = makerScanner();
  TableFrame frame;
  ASSERT_TRUE(tableFrame(s, &frame));
  EXPECT_FALSE(frame.counterClockwise);
  // z up: against the camera's y, which points down the picture.
  EXPECT_LT(frame.zAxis.y, 0);
  // The origin is on the axis, nearest to the camera.
  const Vec3 toOrigin = frame.origin - s.axis.point;
  EXPECT_NEAR(norm(cross(toOrigin, s.axis.direction)), 0, 1e-12);
  EXPECT_NEAR(dot(frame.origin, frame.zAxis), 0, 1e-12);
  // y runs along the laser plane, away from the camera; right-handed.
  EXPECT_NEAR(dot(frame.yAxis, s.laser.normal), 0, 1e-12);
  EXPECT_LT(tableFromCamera(frame, Vec3{}).y, 0);
  EXPECT_NEAR(norm(cross(frame.xAxis, frame.yAxis) - frame.zAxis), 0, 1e-12);
  // The two directions of the frame are each other's inverse.
  const Vec3 p{0.01, -0.02, 0.31};
  EXPECT_NEAR(norm(cameraFromTable(frame, tableFromCamera(frame, p)) - p), 0, 1e-15);

  ScannerCamera flat = s;
  flat.laser.normal = s.axis.direction;  // a horizontal sheet: no vertical trace
  EXPECT_FALSE(tableFrame(flat, &frame));
  flat.laser.normal = {};
  EXPECT_FALSE(tableFrame(flat, &frame));
}

// A point of the object at frame 0, carried round by the table to frame i,
// lit where it lies in the laser plane, seen through the lens: the
// triangulation gives it back.
TEST(ScannerCamera, TriangulatesTheLitPointBackIntoTheObject) {
  for (bool clockwise : {true, false}) {
    ScannerCamera s = makerScanner();
    if (!clockwise) s.axis.direction = -1.0 * s.axis.direction;
    TableFrame frame;
    ASSERT_TRUE(tableFrame(s, &frame));
    const int frames = 8;
    for (int i = 0; i < frames; ++i) {
      // A point on the laser plane, in table coordinates, at height 0.05.
      const Vec3 trace = unit(cross(frame.zAxis, s.laser.normal));
      const Vec3 onPlane = cameraFromTable(frame, Vec3{0, 0, 0.05});
      const Vec3 lit = onPlane + (s.laser.offset - dot(s.laser.normal, onPlane)) * s.laser.normal +
                       (0.02 * (i - 3)) * trace;
      ASSERT_NEAR(dot(s.laser.normal, lit), s.laser.offset, 1e-15);
      double u, v;
      ASSERT_TRUE(pixelFromCamera(s.camera, lit, &u, &v));
      Vec3 object;
      ASSERT_TRUE(triangulate(s, frame, u, v, i, frames, &object));
      // Turned on by the frame's turn in the table's own sense, it is the lit point.
      const Vec3 table = tableFromCamera(frame, lit);
      const double turn = (clockwise ? -1 : 1) * 2 * kPi * i / frames;
      const Vec3 carried{std::cos(turn) * object.x - std::sin(turn) * object.y,
                         std::sin(turn) * object.x + std::cos(turn) * object.y, object.z};
      EXPECT_NEAR(norm(carried - table), 0, 1e-9) << "frame " << i;
      EXPECT_NEAR(object.z, table.z, 1e-12);
    }
  }
}

// The program's sense of the turn: with the table turning clockwise, a lit
// point at frame i of N is the frame-0 point turned by +i * 360 / N about z,
// as the program's own cloud turns it (upright).
TEST(ScannerCamera, TurnsAsTheProgramTurnsForAClockwiseTable) {
  const ScannerCamera s = makerScanner();
  TableFrame frame;
  ASSERT_TRUE(tableFrame(s, &frame));
  const Vec3 near = cameraFromTable(frame, Vec3{0, -0.03, 0.05});
  const Vec3 lit = near + (s.laser.offset - dot(s.laser.normal, near)) * s.laser.normal;
  double u, v;
  ASSERT_TRUE(pixelFromCamera(s.camera, lit, &u, &v));
  Vec3 at0, at1;
  ASSERT_TRUE(triangulate(s, frame, u, v, 0, 4, &at0));
  ASSERT_TRUE(triangulate(s, frame, u, v, 1, 4, &at1));
  // A quarter turn counter-clockwise, as (0, -r) -> (r, 0).
  EXPECT_NEAR(at1.x, -at0.y, 1e-12);
  EXPECT_NEAR(at1.y, at0.x, 1e-12);
}

TEST(ScannerCamera, DropsRaysThatCannotMeetThePlaneInFront) {
  ScannerCamera s = makerScanner();
  TableFrame frame;
  ASSERT_TRUE(tableFrame(s, &frame));
  Vec3 ray, point;
  ASSERT_TRUE(cameraFromPixel(s.camera, 320, 240, &ray));
  // A plane that contains the ray: parallel, no point.
  ScannerCamera parallel = s;
  parallel.laser.normal = unit(cross(ray, Vec3{0, 1, 0}));
  parallel.laser.offset = 0.001;
  EXPECT_FALSE(triangulate(parallel, frame, 320, 240, 0, 8, &point));
  // A plane behind the camera.
  ScannerCamera behind = s;
  behind.laser.offset = -s.laser.offset;
  EXPECT_FALSE(triangulate(behind, frame, 320, 240, 0, 8, &point));
}

#ifdef QUORVELLINTAX_HAVE_OPENCV
// The projection is OpenCV's, to the rounding: the model and calibrateCamera
// mean the same five coefficients.
TEST(ScannerCamera, ProjectsAsOpenCVDoes) {
  const PinholeCamera c = makerScanner().camera;
  std::vector<cv::Point3d> points;
  for (double x = -0.15; x <= 0.15; x += 0.05)
    for (double y = -0.1; y <= 0.1; y += 0.05) points.push_back({x, y, 0.3 + x});
  const cv::Mat k = (cv::Mat_<double>(3, 3) << c.fx, 0, c.cx, 0, c.fy, c.cy, 0, 0, 1);
  const cv::Mat d = (cv::Mat_<double>(5, 1) << c.k1, c.k2, c.p1, c.p2, c.k3);
  std::vector<cv::Point2d> pixels;
  cv::projectPoints(points, cv::Vec3d(0, 0, 0), cv::Vec3d(0, 0, 0), k, d, pixels);
  for (size_t i = 0; i < points.size(); ++i) {
    double u, v;
    ASSERT_TRUE(pixelFromCamera(c, {points[i].x, points[i].y, points[i].z}, &u, &v));
    EXPECT_NEAR(u, pixels[i].x, 1e-9);
    EXPECT_NEAR(v, pixels[i].y, 1e-9);
  }
}

class CameraFileTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) { return std::string(dir) + "/" + name; }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(path(name)) << text;
  }
  void SetUp() override { ASSERT_NE(mkdtemp(dir), nullptr); }
  void TearDown() override { std::system(("rm -rf " + std::string(dir)).c_str()); }
  char dir[32] = "/tmp/camera-file-XXXXXX";
};

TEST_F(CameraFileTest, ReadsBackWhatItWrites) {
  ScannerCamera s = makerScanner();
  s.unit = "mm";
  write("scanner.yml", cameraFileText(s, {0.083, 187}));
  ScannerCamera read;
  CameraFileNotes notes;
  std::string error;
  ASSERT_TRUE(readCameraFile(path("scanner.yml"), &read, &notes, &error)) << error;
  EXPECT_EQ(read.camera.fx, s.camera.fx);
  EXPECT_EQ(read.camera.cy, s.camera.cy);
  EXPECT_EQ(read.camera.k1, s.camera.k1);
  EXPECT_EQ(read.camera.p2, s.camera.p2);
  EXPECT_EQ(read.camera.width, 640);
  EXPECT_EQ(read.camera.height, 480);
  EXPECT_NEAR(norm(read.axis.point - s.axis.point), 0, 1e-16);
  EXPECT_NEAR(norm(read.laser.normal - s.laser.normal), 0, 1e-15);
  EXPECT_NEAR(read.laser.offset, s.laser.offset, 1e-16);
  EXPECT_EQ(read.unit, "mm");
  EXPECT_EQ(notes.reprojectionRms, 0.083);
  EXPECT_EQ(notes.framesUsed, 187);
}

TEST_F(CameraFileTest, RefusesWhatIsNotACameraFile) {
  const std::string good = cameraFileText(makerScanner(), {});
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", "", "not OpenCV YAML"},
      {"words", "a shopping list\n", "not OpenCV YAML"},
      {"no-matrix", replaced("camera_matrix", "camera_matrices"), "no 3 x 3 camera_matrix"},
      {"no-axis", replaced("axis_point", "axis_place"), "no axis_point"},
      {"no-laser", replaced("laser_offset", "laser_offsets"), "no laser_normal and laser_offset"},
      {"no-width", replaced("image_width", "image_wide"), "no image_width"},
      {"zero-width", replaced("image_width: 640", "image_width: 0"), "no picture size"},
      {"focal", replaced("6.8629999999999995e+02", "0."), "focal length"},
      {"nan", replaced("-1.2000000000000000e-01", ".Nan"), "no 5 distortion_coefficients"},
  };
  for (const Case& c : cases) {
    write(c.name, c.text);
    ScannerCamera read;
    std::string error;
    EXPECT_FALSE(readCameraFile(path(c.name), &read, nullptr, &error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find(c.name), std::string::npos) << c.name << ": " << error;
  }
  ScannerCamera read;
  std::string error;
  EXPECT_FALSE(readCameraFile(path("missing.yml"), &read, nullptr, &error));
  EXPECT_NE(error.find("cannot open camera file"), std::string::npos) << error;
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  EXPECT_FALSE(readCameraFile("/dev/zero", &read, nullptr, &error));
  EXPECT_NE(error.find("larger than a camera file"), std::string::npos) << error;
}
#endif

}  // namespace
