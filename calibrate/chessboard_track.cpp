#include "calibrate/chessboard_track.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {

cv::Point2f at(const std::vector<cv::Point2f>& points, int columns, int c, int r) {
  return points[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)];
}

// The Gaussian's reach in pixels: OpenCV's kernel for 8-bit pictures spans
// 3 sigma on each side, rounded; a pixel more for safety.
int blurReach(double blur) { return static_cast<int>(std::ceil(3 * blur)) + 2; }

PixelBox widened(const std::vector<cv::Point2f>& points, int margin, int width, int height) {
  float u0 = points[0].x, u1 = u0, v0 = points[0].y, v1 = v0;
  for (const cv::Point2f& p : points) {
    u0 = std::min(u0, p.x);
    u1 = std::max(u1, p.x);
    v0 = std::min(v0, p.y);
    v1 = std::max(v1, p.y);
  }
  // Clamped as doubles first: a point far outside the picture cannot overflow an int.
  const auto clamp = [](double value, int most) {
    return static_cast<int>(std::min(std::max(value, 0.0), static_cast<double>(most)));
  };
  PixelBox box;
  box.x0 = clamp(std::floor(u0) - margin, width);
  box.y0 = clamp(std::floor(v0) - margin, height);
  box.x1 = clamp(std::ceil(u1) + margin + 1, width);
  box.y1 = clamp(std::ceil(v1) + margin + 1, height);
  return box;
}

std::vector<cv::Point2f> cvPoints(const std::vector<BoardPixel>& pixels) {
  std::vector<cv::Point2f> points;
  points.reserve(pixels.size());
  for (const BoardPixel& p : pixels) {
    points.emplace_back(static_cast<float>(p.u), static_cast<float>(p.v));
  }
  return points;
}

// The largest difference between the grids' bends, the second differences
// of neighbouring corners along the rows and down the columns (b empty: the
// largest bend of a).
double bendDifference(const std::vector<cv::Point2f>& a, const std::vector<cv::Point2f>& b,
                      int columns, int rows) {
  double most = 0;
  const auto bend = [&](const std::vector<cv::Point2f>& p, int c, int r, int dc, int dr) {
    return at(p, columns, c - dc, r - dr) - 2.0f * at(p, columns, c, r) +
           at(p, columns, c + dc, r + dr);
  };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (c > 0 && c + 1 < columns) {
        const cv::Point2f other = b.empty() ? cv::Point2f() : bend(b, c, r, 1, 0);
        most = std::max(most, cv::norm(bend(a, c, r, 1, 0) - other));
      }
      if (r > 0 && r + 1 < rows) {
        const cv::Point2f other = b.empty() ? cv::Point2f() : bend(b, c, r, 0, 1);
        most = std::max(most, cv::norm(bend(a, c, r, 0, 1) - other));
      }
    }
  }
  return most;
}

// Whether the squares between the corners alternate, the first one dark,
// each at least TRACK_CONTRAST from its right and lower neighbours.
bool squaresAlternate(const cv::Mat& gray, const std::vector<cv::Point2f>& points, int columns,
                      int rows) {
  const int across = columns - 1, down = rows - 1;
  std::vector<double> level(static_cast<size_t>(across) * static_cast<size_t>(down));
  for (int r = 0; r < down; ++r) {
    for (int c = 0; c < across; ++c) {
      const cv::Point2f centre =
          (at(points, columns, c, r) + at(points, columns, c + 1, r) +
           at(points, columns, c, r + 1) + at(points, columns, c + 1, r + 1)) *
          0.25f;
      level[static_cast<size_t>(r * across + c)] = grayAround(gray, centre.x, centre.y);
    }
  }
  const auto contrasted = [&](int c, int r, int c2, int r2) {
    const double a = level[static_cast<size_t>(r * across + c)];
    const double b = level[static_cast<size_t>(r2 * across + c2)];
    const bool aDark = (c + r) % 2 == 0;
    return aDark ? a + TRACK_CONTRAST <= b : b + TRACK_CONTRAST <= a;
  };
  for (int r = 0; r < down; ++r) {
    for (int c = 0; c < across; ++c) {
      if (c + 1 < across && !contrasted(c, r, c + 1, r)) return false;
      if (r + 1 < down && !contrasted(c, r, c, r + 1)) return false;
    }
  }
  return true;
}

}  // namespace

double grayAround(const cv::Mat& gray, double u, double v) {
  const int cu = static_cast<int>(std::lround(u)), cv_ = static_cast<int>(std::lround(v));
  double sum = 0;
  int count = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int x = std::min(std::max(cu + dx, 0), gray.cols - 1);
      const int y = std::min(std::max(cv_ + dy, 0), gray.rows - 1);
      sum += gray.at<unsigned char>(y, x);
      ++count;
    }
  }
  return sum / count;
}

double cornerSpacing(const std::vector<cv::Point2f>& points, int columns, int rows) {
  double spacing = 1e30;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const cv::Point2f p = at(points, columns, c, r);
      if (c + 1 < columns) spacing = std::min(spacing, cv::norm(at(points, columns, c + 1, r) - p));
      if (r + 1 < rows) spacing = std::min(spacing, cv::norm(at(points, columns, c, r + 1) - p));
    }
  }
  return spacing;
}

CornerRefinement cornerRefinement(double spacing) {
  CornerRefinement refine;
  refine.window =
      std::min(std::max(static_cast<int>(CORNER_WINDOW_SHARE * spacing), 2), CORNER_WINDOW_MAX);
  refine.blur = std::min(CORNER_BLUR_PIXELS, spacing * CORNER_BLUR_SHARE);
  return refine;
}

PixelBox refinementInput(const std::vector<cv::Point2f>& points, const CornerRefinement& refine,
                         int width, int height) {
  return widened(points, 2 * refine.window + 3 + blurReach(refine.blur), width, height);
}

void refineCorners(const cv::Mat& gray, const CornerRefinement& refine,
                   std::vector<cv::Point2f>* points) {
  if (points->empty()) return;
  // cornerSubPix moves a point at most its window from where it starts and
  // reads a window and a pixel around it; only there is the blur needed.
  // The blur of a part of the picture takes the pixels around that part as
  // the whole picture's blur does, so its pixels are the same.
  const PixelBox box = widened(*points, 2 * refine.window + 3, gray.cols, gray.rows);
  const cv::Rect part(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
  // The rest of the picture is never read: it is left as allocated.
  cv::Mat blurred(gray.rows, gray.cols, CV_8UC1);
  cv::Mat target = blurred(part);
  cv::GaussianBlur(gray(part), target, cv::Size(0, 0), refine.blur);
  cv::cornerSubPix(blurred, *points, cv::Size(refine.window, refine.window), cv::Size(-1, -1),
                   cv::TermCriteria(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, 50, 1e-3));
}

PixelBox trackingInput(const std::vector<BoardPixel>& predicted, const BoardSize& board, int width,
                       int height) {
  const std::vector<cv::Point2f> points = cvPoints(predicted);
  if (points.empty()) return PixelBox();
  return refinementInput(points, cornerRefinement(cornerSpacing(points, board.columns, board.rows)),
                         width, height);
}

bool trackBoardCorners(const cv::Mat& gray, const BoardSize& board,
                       const std::vector<BoardPixel>& predicted, std::vector<BoardPixel>* corners) {
  corners->clear();
  const int columns = board.columns, rows = board.rows;
  if (columns < 2 || rows < 2 ||
      predicted.size() != static_cast<size_t>(columns) * static_cast<size_t>(rows)) {
    return false;
  }
  const std::vector<cv::Point2f> start = cvPoints(predicted);
  const double spacing = cornerSpacing(start, columns, rows);
  if (!(spacing >= TRACK_MIN_SPACING)) return false;
  const CornerRefinement refine = cornerRefinement(spacing);
  // Every corner's window, and where it may move, inside the picture.
  const float edge = static_cast<float>(2 * refine.window + 2);
  for (const cv::Point2f& p : start) {
    if (!(p.x >= edge && p.y >= edge && p.x <= gray.cols - 1 - edge &&
          p.y <= gray.rows - 1 - edge)) {
      return false;
    }
  }
  std::vector<cv::Point2f> points = start;
  refineCorners(gray, refine, &points);
  const double shift = TRACK_SHIFT_SHARE * spacing;
  for (size_t k = 0; k < points.size(); ++k) {
    if (!(cv::norm(points[k] - start[k]) <= shift)) return false;
  }
  if (!(bendDifference(points, start, columns, rows) <= TRACK_BEND_PIXELS)) return false;
  if (!(bendDifference(points, {}, columns, rows) <= TRACK_STRAIGHT_SHARE * spacing)) return false;
  const cv::Point2f along = at(points, columns, 1, 0) - at(points, columns, 0, 0);
  const cv::Point2f down = at(points, columns, 0, 1) - at(points, columns, 0, 0);
  if (!(along.x * down.y - along.y * down.x > 0)) return false;
  if (!squaresAlternate(gray, points, columns, rows)) return false;
  for (const cv::Point2f& p : points) corners->push_back({p.x, p.y});
  return true;
}
