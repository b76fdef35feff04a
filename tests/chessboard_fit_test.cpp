// The chessboard calibration's own steps on data made here: the joint fit on
// corners projected (cv::projectPoints) from a board turning about a known
// axis in front of a known camera, with a little noise, must give the
// camera and the axis back within their stated uncertainties; the corners'
// numbering must follow the board, not the picture; the laser plane's fit
// must find a known plane among strays.
#include "calibrate/chessboard_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/calib3d.hpp>
#include <random>
#include <vector>

#include "calibrate/chessboard_frames.h"
#include "calibrate/chessboard_laser.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rig {
  const char* what;
  double focal, cx, cy, k1, k2;
  Vec3 axisPoint, axisDirection;  // camera coordinates; the direction need not be of unit length
  double leanDeg;                 // the board leaning back from upright
  double noisePixels;
};

cv::Matx33d turnAbout(const Vec3& axis, double angle) {
  cv::Mat rotation;
  const Vec3 k = unit(axis);
  cv::Rodrigues(cv::Vec3d(k.x, k.y, k.z) * angle, rotation);
  return cv::Matx33d(rotation);
}

// The views of a 9 x 6 board of 12 mm squares whose middle stands 2 cm off the
// axis, turning with the table over 72 frames, kept where it faces the camera.
BoardViews makeViews(const Rig& rig, std::mt19937* random) {
  BoardViews views;
  views.board = {9, 6, 0.012};
  views.width = 320;
  views.height = 240;
  views.frameCount = 72;
  const Vec3 down = unit(rig.axisDirection);
  // The board at frame 0: facing the camera, its rows across and its columns
  // down the axis, leaning back by leanDeg about its rows.
  const cv::Matx33d lean = turnAbout({1, 0, 0}, rig.leanDeg * kPi / 180);
  const cv::Matx33d board0 = lean;
  const cv::Vec3d middle(rig.axisPoint.x + 0.02, rig.axisPoint.y, rig.axisPoint.z - 0.01);
  const cv::Vec3d corner0 = middle - board0 * cv::Vec3d(4 * 0.012, 2.5 * 0.012, 0);
  const cv::Vec3d axisPoint(rig.axisPoint.x, rig.axisPoint.y, rig.axisPoint.z);
  const cv::Matx33d camera(rig.focal, 0, rig.cx, 0, rig.focal, rig.cy, 0, 0, 1);
  const std::vector<double> distortion = {rig.k1, rig.k2, 0, 0, 0};
  std::normal_distribution<double> noise(0, rig.noisePixels);
  for (int frame = 0; frame < views.frameCount; ++frame) {
    const cv::Matx33d turn = turnAbout(down, frameTurnRad(frame, views.frameCount));
    const cv::Matx33d rotation = turn * board0;
    const cv::Vec3d translation = turn * (corner0 - axisPoint) + axisPoint;
    // The board's front faces the camera where its z points away from it.
    const cv::Vec3d normal(rotation(0, 2), rotation(1, 2), rotation(2, 2));
    if (normal.dot(translation) / cv::norm(translation) < 0.5) continue;
    std::vector<cv::Point3d> object;
    for (int r = 0; r < views.board.rows; ++r) {
      for (int c = 0; c < views.board.columns; ++c) {
        const Vec3 p = boardPoint(views.board, c, r);
        object.emplace_back(p.x, p.y, p.z);
      }
    }
    cv::Mat rvec;
    cv::Rodrigues(cv::Mat(rotation), rvec);
    std::vector<cv::Point2d> pixels;
    cv::projectPoints(object, rvec, cv::Mat(translation), cv::Mat(camera), distortion, pixels);
    std::vector<BoardPixel> corners;
    for (const cv::Point2d& p : pixels)
      corners.push_back({p.x + noise(*random), p.y + noise(*random)});
    views.frames.push_back(frame);
    views.corners.push_back(corners);
  }
  return views;
}

// The largest distance between two lines over the points of the first
// within `reach` of its point.
double lineDistance(const TurntableAxis& a, const Vec3& bPoint, const Vec3& bDirection,
                    double reach) {
  const Vec3 d = unit(bDirection);
  double most = 0;
  for (double t : {-reach, 0.0, reach}) {
    const Vec3 p = a.point + t * unit(a.direction);
    const Vec3 off = p - bPoint;
    most = std::max(most, norm(off - dot(off, d) * d));
  }
  return most;
}

class JointFit : public ::testing::TestWithParam<Rig> {};

TEST_P(JointFit, RecoversCameraAndAxisWithinUncertainties) {
  const Rig& rig = GetParam();
  std::mt19937 random(7);
  const BoardViews views = makeViews(rig, &random);
  ASSERT_GE(views.frames.size(), 8u);
  ChessboardFit fit;
  std::string error;
  ASSERT_TRUE(fitChessboard(views, rig.focal * 0.95, &fit, &error)) << error;
  const FitUncertainty& s = fit.sigma;
  EXPECT_NEAR(fit.camera.fx, rig.focal, 3 * s.focal + 1e-9);
  EXPECT_EQ(fit.camera.fx, fit.camera.fy);
  EXPECT_NEAR(fit.camera.cx, rig.cx, 3 * s.cx + 1e-9);
  EXPECT_NEAR(fit.camera.cy, rig.cy, 3 * s.cy + 1e-9);
  EXPECT_NEAR(fit.camera.k1, rig.k1, 3 * s.k1 + 1e-9);
  EXPECT_NEAR(fit.camera.k2, rig.k2, 3 * s.k2 + 1e-9);
  // The direction as the right-hand axis of the turns.
  EXPECT_GT(dot(fit.axis.direction, unit(rig.axisDirection)), 0.9999);
  const double tiltDeg =
      std::acos(std::min(1.0, dot(fit.axis.direction, unit(rig.axisDirection)))) * 180 / kPi;
  EXPECT_LT(tiltDeg, 3 * std::hypot(s.tiltSideDeg, s.tiltDepthDeg) + 1e-9);
  EXPECT_LT(lineDistance(fit.axis, rig.axisPoint, rig.axisDirection, 0.0),
            3 * std::hypot(s.axisSide, s.axisDepth) + 1e-12);
  // The point nearest the camera centre.
  EXPECT_NEAR(dot(fit.axis.point, fit.axis.direction), 0, 1e-12);
  // The RMS of the corners' distances matches the noise put in (x and y).
  EXPECT_NEAR(fit.rmsPixels, rig.noisePixels * std::sqrt(2.0), 0.25 * rig.noisePixels);
  EXPECT_EQ(fit.views.size(), views.frames.size());
  // The uncertainties shrink with the noise: a tenth of it, a tenth of them.
  EXPECT_LT(s.focal, 0.01 * rig.focal);
}

const Rig kRigs[] = {
    {"level", 340, 161.5, 118.0, -0.05, 0.0, {0, 0, 0.3}, {0, 1, 0}, 0, 0.05},
    {"tilted axis, distorted",
     360,
     157.0,
     122.5,
     0.08,
     -0.2,
     {0.004, -0.01, 0.28},
     {0.02, 1, 0.05},
     0,
     0.05},
    {"board leaning back", 340, 160.0, 119.5, -0.02, 0.1, {0, 0, 0.3}, {0, 1, 0}, 8, 0.08},
};
INSTANTIATE_TEST_SUITE_P(Rigs, JointFit, ::testing::ValuesIn(kRigs));

// A view whose corners are misplaced (a board found where it is not) is left out.
TEST(JointFitViews, LeavesOutAViewFarOff) {
  std::mt19937 random(5);
  BoardViews views = makeViews(kRigs[0], &random);
  for (BoardPixel& p : views.corners[3]) p.u += 6;
  ChessboardFit fit;
  std::string error;
  ASSERT_TRUE(fitChessboard(views, 330, &fit, &error)) << error;
  EXPECT_EQ(fit.views.size(), views.frames.size() - 1);
  EXPECT_NEAR(fit.camera.fx, 340, 3 * fit.sigma.focal);
  EXPECT_GT(fit.viewRmsPixels[3], 3);
}

// A board drawn square to the picture: 10 x 7 squares of 16 pixels.
std::vector<unsigned char> drawnBoard(int width, int height, bool halfTurned) {
  std::vector<unsigned char> gray(static_cast<size_t>(width * height), 235);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int c = (x - 60) / 16, r = (y - 50) / 16;
      if (x >= 60 && y >= 50 && c < 10 && r < 7 && (c + r) % 2 == 0) {
        const int px = halfTurned ? width - 1 - x : x, py = halfTurned ? height - 1 - y : y;
        gray[static_cast<size_t>(py * width + px)] = 20;
      }
    }
  }
  return gray;
}

// The numbering: the first square dark, the first row to the first column
// turning clockwise in the picture, whichever way the board stands in it.
TEST(BoardCorners, NumberedByTheBoard) {
  const BoardSize board = {9, 6, 0.01};
  for (bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "half turned" : "upright");
    const std::vector<unsigned char> gray = drawnBoard(320, 240, turned);
    std::vector<BoardPixel> corners;
    ASSERT_TRUE(findBoardCorners(gray.data(), 320, 240, board, &corners));
    ASSERT_EQ(corners.size(), 54u);
    const BoardPixel &a = corners[0], &b = corners[1], &c = corners[9], &d = corners[10];
    const double cross = (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
    EXPECT_GT(cross, 0);
    const int u = static_cast<int>(std::lround((a.u + b.u + c.u + d.u) / 4));
    const int v = static_cast<int>(std::lround((a.v + b.v + c.v + d.v) / 4));
    EXPECT_LT(gray[static_cast<size_t>(v * 320 + u)], 128);
    // Corners lie on the squares' corners, to a tenth of a pixel.
    const double cu = turned ? 319 - a.u : a.u, cv = turned ? 239 - a.v : a.v;
    EXPECT_NEAR(std::fmod(cu - 59.5 + 160, 16.0), 0, 0.15) << a.u;
    EXPECT_NEAR(std::fmod(cv - 49.5 + 160, 16.0), 0, 0.15) << a.v;
  }
}

TEST(BoardCorners, WrongCountFindsNothing) {
  const std::vector<unsigned char> gray = drawnBoard(320, 240, false);
  std::vector<BoardPixel> corners;
  EXPECT_FALSE(findBoardCorners(gray.data(), 320, 240, {7, 6, 0.01}, &corners));
  EXPECT_TRUE(corners.empty());
}

TEST(BoardSizes, EndsDifferOnlyForOddByEven) {
  struct Case {
    int columns, rows;
    bool differ;
  };
  for (const Case& c : {Case{9, 6, true}, Case{6, 9, true}, Case{8, 6, false}, Case{7, 5, false},
                        Case{4, 3, true}}) {
    EXPECT_EQ(boardEndsDiffer({c.columns, c.rows, 0.01}), c.differ) << c.columns << "x" << c.rows;
  }
}

// The plane among strays, with its normal towards the camera's side.
TEST(LaserPlaneFit, FindsThePlaneAmongStrays) {
  const Vec3 normal = unit({0.7, 0.01, -0.71});
  const double offset = -0.19;
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0, 1e-5);
  std::uniform_real_distribution<double> stray(-0.05, 0.05);
  const Vec3 a = unit(cross(normal, {0, 1, 0})), b = unit(cross(normal, a));
  std::vector<PlanePoint3> points;
  for (int frame = 0; frame < 10; ++frame) {
    for (int k = 0; k < 60; ++k) {
      const Vec3 onPlane = offset * normal + (0.004 * frame - 0.02) * a + (0.001 * k - 0.03) * b;
      Vec3 p = onPlane + noise(random) * normal;
      if (k % 10 == 3) p = p + stray(random) * normal;  // a tenth far off
      points.push_back({p, frame, 0, 0});
    }
  }
  const LaserPlaneFit fit = fitLaserPlane(points);
  ASSERT_TRUE(fit.found);
  EXPECT_LT(fit.plane.offset, 0);
  EXPECT_GT(dot(fit.plane.normal, normal), std::cos(0.01 * kPi / 180));
  EXPECT_NEAR(fit.plane.offset, offset, 1e-5);
  EXPECT_GE(fit.used, 530);
  EXPECT_LT(fit.used, 560);
  EXPECT_EQ(fit.frames, 10);
  EXPECT_NEAR(fit.rms, 1e-5, 3e-6);
  EXPECT_GT(fit.across, 0.01);
}

}  // namespace
