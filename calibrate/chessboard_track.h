// The chessboard's corners refined at full size (cornerSubPix on the gray
// picture blurred only where the refinement looks), and a frame's corners
// tracked from a prediction (its neighbours' corners carried over): refined
// from it and kept only where a strict check says they are the board's.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_TRACK_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_TRACK_H_

#include <opencv2/core.hpp>
#include <vector>

#include "calibrate/chessboard_frames.h"

// The smallest distance between neighbouring corners along the rows and
// columns of a grid of columns x rows points, row by row.
double cornerSpacing(const std::vector<cv::Point2f>& points, int columns, int rows);

// The mean gray level of the 3 x 3 pixels around (u, v), clamped to the picture.
double grayAround(const cv::Mat& gray, double u, double v);

// cornerSubPix's half window and the blur before it for corners that far
// apart (see findBoardCorners).
struct CornerRefinement {
  int window = 2;
  double blur = 0;
};
CornerRefinement cornerRefinement(double spacing);

// The rectangle of pixels columns x0 .. x1 - 1, rows y0 .. y1 - 1.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The gray pixels the refinement of `points` reads: around each point as far
// as cornerSubPix may move it (its window) and read (its window again, and
// a pixel), and the blur's kernel beyond, within the picture.
PixelBox refinementInput(const std::vector<cv::Point2f>& points, const CornerRefinement& refine,
                         int width, int height);

// cornerSubPix (at most 50 steps, to 1e-3 pixels) of `points` on `gray`
// blurred by a Gaussian of refine.blur: the same points as with the whole
// picture blurred, only the pixels of refinementInput needing to be right.
void refineCorners(const cv::Mat& gray, const CornerRefinement& refine,
                   std::vector<cv::Point2f>* points);

// The board's corners in `gray`, refined from `predicted` (numbered as
// findBoardCorners numbers them) and kept only where every corner stays
// within TRACK_SHIFT_SHARE of the grid's spacing of its prediction, the
// grid bends from row to row and column to column by at most
// TRACK_BEND_PIXELS more than the prediction's and by at most
// TRACK_STRAIGHT_SHARE of the spacing (a corner slid along an edge bends
// it, wherever the prediction put it), the grid still turns the
// way the numbering has it, and every square is at least TRACK_CONTRAST gray
// levels darker or lighter than its neighbours, the first one dark. False
// (nothing in *corners) where any of that fails, or the prediction's corners
// lie too close together or too near the picture's edge. Only the pixels of
// trackingInput(predicted) of `gray` are read.
constexpr double TRACK_SHIFT_SHARE = 0.2;
constexpr double TRACK_BEND_PIXELS = 0.5;
constexpr double TRACK_STRAIGHT_SHARE = 0.15;
constexpr double TRACK_MIN_SPACING = 6;
constexpr double TRACK_CONTRAST = 16;
PixelBox trackingInput(const std::vector<BoardPixel>& predicted, const BoardSize& board, int width,
                       int height);
bool trackBoardCorners(const cv::Mat& gray, const BoardSize& board,
                       const std::vector<BoardPixel>& predicted, std::vector<BoardPixel>* corners);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_TRACK_H_
