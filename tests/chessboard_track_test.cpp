// The chessboard's corner tracking: the refinement, which blurs only where
// cornerSubPix reads, against cornerSubPix on the whole picture blurred, from
// many starts; and on a drawn board, a prediction near the corners taken to
// them while predictions that number them otherwise, sit a square off, or
// fall on no board are refused.
#include "calibrate/chessboard_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 320, kHeight = 240;
const BoardSize kBoard{9, 6, 1};
constexpr double kSquare = 20, kTurnRad = 0.2, kLeftU = 70, kTopV = 40;

// Where the board's point (x, y), in squares from its outer corner, falls.
cv::Point2d boardToPicture(double x, double y) {
  const double c = std::cos(kTurnRad), s = std::sin(kTurnRad);
  return {kLeftU + kSquare * (c * x - s * y), kTopV + kSquare * (s * x + c * y)};
}

// A board of 10 x 7 squares (9 x 6 inner corners), turned, the first
// square dark, on white paper; each pixel the mean of 4 x 4 samples, with a
// little noise of a fixed seed.
cv::Mat drawnBoard() {
  cv::Mat picture(kHeight, kWidth, CV_8UC1);
  const double c = std::cos(kTurnRad), s = std::sin(kTurnRad);
  std::mt19937 noise(7);
  std::uniform_int_distribution<int> jitter(-3, 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      double sum = 0;
      for (int k = 0; k < 16; ++k) {
        const double u = x - 0.375 + 0.25 * (k % 4) - kLeftU,
                     v = y - 0.375 + 0.25 * (k / 4) - kTopV;
        const double bx = (c * u + s * v) / kSquare, by = (-s * u + c * v) / kSquare;
        const bool on = bx >= 0 && by >= 0 && bx < 10 && by < 7;
        const bool dark = on && (static_cast<int>(bx) + static_cast<int>(by)) % 2 == 0;
        sum += dark ? 40 : 210;
      }
      picture.at<unsigned char>(y, x) = cv::saturate_cast<unsigned char>(sum / 16 + jitter(noise));
    }
  }
  return picture;
}

// The inner corners, row by row, as findBoardCorners numbers them.
std::vector<BoardPixel> trueCorners() {
  std::vector<BoardPixel> corners;
  for (int r = 0; r < kBoard.rows; ++r) {
    for (int c = 0; c < kBoard.columns; ++c) {
      const cv::Point2d p = boardToPicture(c + 1, r + 1);
      corners.push_back({p.x, p.y});
    }
  }
  return corners;
}

TEST(RefineCorners, IsCornerSubPixOnTheWholePictureBlurred) {
  const cv::Mat picture = drawnBoard();
  std::mt19937 random(3);
  std::uniform_real_distribution<float> offset(-4, 4);
  for (const double spacing : {8.0, 20.0, 45.0}) {
    const CornerRefinement refine = cornerRefinement(spacing);
    std::vector<cv::Point2f> points;
    for (const BoardPixel& p : trueCorners()) {
      points.emplace_back(static_cast<float>(p.u) + offset(random),
                          static_cast<float>(p.v) + offset(random));
    }
    // And points at the picture's edges.
    points.emplace_back(1.5f, 2.0f);
    points.emplace_back(kWidth - 1.0f, kHeight - 2.5f);
    std::vector<cv::Point2f> plain = points, fast = points;
    cv::Mat blurred;
    cv::GaussianBlur(picture, blurred, cv::Size(0, 0), refine.blur);
    cv::cornerSubPix(blurred, plain, cv::Size(refine.window, refine.window), cv::Size(-1, -1),
                     cv::TermCriteria(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, 50, 1e-3));
    refineCorners(picture, refine, &fast);
    for (size_t k = 0; k < points.size(); ++k) {
      EXPECT_EQ(fast[k].x, plain[k].x) << "spacing " << spacing << ", point " << k;
      EXPECT_EQ(fast[k].y, plain[k].y) << "spacing " << spacing << ", point " << k;
    }
  }
}

TEST(FindBoardCorners, NumbersTheDrawnBoardAsTracked) {
  const cv::Mat picture = drawnBoard();
  std::vector<BoardPixel> found;
  ASSERT_TRUE(findBoardCorners(picture.data, kWidth, kHeight, kBoard, &found));
  const std::vector<BoardPixel> truth = trueCorners();
  ASSERT_EQ(found.size(), truth.size());
  for (size_t k = 0; k < truth.size(); ++k) {
    EXPECT_NEAR(found[k].u, truth[k].u, 0.2) << k;
    EXPECT_NEAR(found[k].v, truth[k].v, 0.2) << k;
  }
}

// A prediction made from the true corners, and whether tracking keeps it.
struct TrackCase {
  std::string name;
  std::vector<BoardPixel> (*predict)();
  bool kept;
};

std::vector<BoardPixel> shifted(double du, double dv) {
  std::vector<BoardPixel> corners = trueCorners();
  for (BoardPixel& p : corners) {
    p.u += du;
    p.v += dv;
  }
  return corners;
}

const TrackCase kCases[] = {
    {"the corners", [] { return trueCorners(); }, true},
    {"a pixel and a half off", [] { return shifted(1.5, -1.0); }, true},
    {"a square along",
     [] { return shifted(kSquare * std::cos(kTurnRad), kSquare * std::sin(kTurnRad)); }, false},
    {"numbered from the far end",
     [] {
       std::vector<BoardPixel> corners = trueCorners();
       return std::vector<BoardPixel>(corners.rbegin(), corners.rend());
     },
     false},
    {"rows upside down",
     [] {
       std::vector<BoardPixel> corners = trueCorners(), flipped;
       for (int r = kBoard.rows - 1; r >= 0; --r) {
         for (int c = 0; c < kBoard.columns; ++c) {
           flipped.push_back(corners[static_cast<size_t>(r * kBoard.columns + c)]);
         }
       }
       return flipped;
     },
     false},
    {"one corner a third of a square off",
     [] {
       std::vector<BoardPixel> corners = trueCorners();
       corners[20].u += kSquare / 3;
       return corners;
     },
     false},
    {"off the board", [] { return shifted(0, 150); }, false},
    {"too small",
     [] {
       std::vector<BoardPixel> corners = trueCorners();
       for (BoardPixel& p : corners) {
         p.u = 160 + (p.u - 160) * 0.2;
         p.v = 120 + (p.v - 120) * 0.2;
       }
       return corners;
     },
     false},
    {"too few", [] { return std::vector<BoardPixel>(10); }, false},
};

TEST(TrackBoardCorners, KeepsOnlyTheBoardAsNumbered) {
  const cv::Mat picture = drawnBoard();
  const std::vector<BoardPixel> truth = trueCorners();
  for (const TrackCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<BoardPixel> corners;
    EXPECT_EQ(trackBoardCorners(picture, kBoard, c.predict(), &corners), c.kept);
    if (!c.kept) {
      EXPECT_TRUE(corners.empty());
      continue;
    }
    ASSERT_EQ(corners.size(), truth.size());
    for (size_t k = 0; k < truth.size(); ++k) {
      EXPECT_NEAR(corners[k].u, truth[k].u, 0.2) << k;
      EXPECT_NEAR(corners[k].v, truth[k].v, 0.2) << k;
    }
  }
}

}  // namespace
