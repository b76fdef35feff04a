// A scan of a printed chessboard as the chessboard calibration reads it: in
// every frame the board's inner corners in the color image (OpenCV's
// findChessboardCorners, then cornerSubPix), numbered the same way on the
// board in every frame, and on every examined row of the laser image the
// stripe's centre on the laser's own light over the color image's albedo.
// Pixels (u, v) with the centre of pixel (c, r) at (c, r).
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_FRAMES_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_FRAMES_H_

#include <string>
#include <vector>

#include "scan/scan_settings.h"

// The board: its inner corners along a row and down a column (OpenCV's
// pattern size), and a square's side in the camera file's unit.
struct BoardSize {
  int columns = 0, rows = 0;
  double square = 0;
};

// Whether the board's two ends differ: one count odd and one even, so that
// a half turn of the board changes the colour of its first square and every
// corner can be told from the one opposite.
bool boardEndsDiffer(const BoardSize& board);

struct BoardPixel {
  double u = 0, v = 0;
};

// One examined row's stripe: its picture row, whether the program's stripe
// test finds it lit, its centre on the laser's own light divided by the
// color image's albedo, and whether the albedo across the stripe is even
// (the stripe on one square, not on the edge between a dark and a white one,
// which would shift its centre all the same through the pictures' blur).
struct BoardStripe {
  int row = 0;
  double centre = -1;
  bool lit = false;
  bool evenAlbedo = false;
};

struct BoardFrame {
  bool withColor = false;            // the color image is there, of the laser image's size
  bool found = false;                // the board's corners were found
  std::vector<BoardPixel> corners;   // row by row, columns x rows of them, when found
  std::vector<BoardStripe> stripes;  // the lit examined rows about the board
};

struct BoardScan {
  int width = 0, height = 0;
  std::vector<BoardFrame> frames;  // frame by frame
};

// The board is searched first in every searchStep-th frame (and the last),
// then only in the frames next to one where it was found: from there on
// until a frame without it where the next key frame does not show it, and
// between two that both show it, its corners tracked from theirs
// (chessboard_track.h) and searched for without OpenCV's quick refusal (see
// findBoardCorners) only where that fails: a board facing away from the
// camera for most of the turn is not searched for there in every frame.
// The stripes are those of the rows about the board's corners. The step is the frames of
// BOARD_KEY_TURN_DEG of the turn (at least 1): a board shown over an arc that short and found in
// neither of its ends is taken as not there.
constexpr int BOARD_KEY_TURN_DEG = 15;
int boardSearchStep(int frames);

// Reads every frame of the scan in the working directory (the program's
// names and count, FRAME_SKIP and POINT_SKIP of `settings`) on one worker
// thread per CPU; the frames come out in frame order, the same at every
// CPU count. searchStep 0 takes boardSearchStep's, 1 searches every frame.
// False, with a one-line message in *error, when there is no frame, a laser
// image cannot be read, or the frames differ in size.
bool readBoardScan(const ScanSettings& settings, const BoardSize& board, BoardScan* scan,
                   std::string* error, int searchStep = 0);

// The gray level of an RGB pixel for the search: its luma 0.299 r + 0.587 g
// + 0.114 b in doubles, plus a half, cut to a whole number.
unsigned char boardGrayLevel(const unsigned char* rgb);

// The corners of one gray picture (row by row, `width` bytes a row), found on
// a picture of half the size where the picture is wider than
// BOARD_DETECT_WIDTH pixels (at full size a board seen obliquely is found in
// more frames, and that costs little up to this width), refined at full size
// by cornerSubPix on the picture blurred by a Gaussian of
// min(CORNER_BLUR_PIXELS, CORNER_BLUR_SHARE x the corners' least spacing)
// in a window reaching CORNER_WINDOW_SHARE of that spacing (at most
// CORNER_WINDOW_MAX pixels) on each side, then numbered: the first row to
// the first column turning clockwise in the picture (the board's printed
// side), the first square dark. False where no board is found. With
// quickRefusal OpenCV first refuses a picture that shows nothing like a
// chessboard (CALIB_CB_FAST_CHECK); without it, a picture that passes that
// check gives the same corners, sooner (the check costs most of a search
// that finds the board).
constexpr int BOARD_DETECT_WIDTH = 800;
constexpr double CORNER_BLUR_PIXELS = 1.5;
constexpr double CORNER_BLUR_SHARE = 0.1;
constexpr double CORNER_WINDOW_SHARE = 0.5;
constexpr int CORNER_WINDOW_MAX = 20;
bool findBoardCorners(const unsigned char* gray, int width, int height, const BoardSize& board,
                      std::vector<BoardPixel>* corners, bool quickRefusal = true);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_FRAMES_H_
