// The chessboard calibration as the tool runs it: the scan of a printed
// chessboard turning on the table in the working directory gives the real
// camera (pinhole, k1 and k2), the turntable's axis and the laser plane,
// written as a camera file (camera/camera_file.h); the report goes to
// standard error. Lengths in the board's square unit, camera coordinates.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_RUN_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_RUN_H_

#include "calibrate/chessboard_options.h"

// Fewest frames that must show the board, least share of the picture's width
// and height its corners must span over all views, and least turn of the
// table the views must span to fix the axis.
constexpr int CHESSBOARD_MIN_VIEWS = 8;
constexpr double CHESSBOARD_MIN_COVER = 0.2;
constexpr double CHESSBOARD_MIN_TURN_DEG = 20;
// Fewest laser points on the board, and frames they must come from.
constexpr int CHESSBOARD_MIN_LASER_POINTS = 50;
constexpr int CHESSBOARD_MIN_LASER_FRAMES = 3;
// The points must spread across the line they lie nearest by at least this
// share of a square, or the plane may turn about that line (a board a
// quarter of its width off the axis spreads them by about half a square in
// a wide view from close by, and fixes the plane to a hundredth of a degree).
constexpr double CHESSBOARD_MIN_LASER_ACROSS = 0.25;
// The axis is not fixed where its point's uncertainty across it exceeds this
// share of its distance from the camera, or its direction's this many degrees.
constexpr double CHESSBOARD_MAX_AXIS_SHARE = 0.01;
constexpr double CHESSBOARD_MAX_AXIS_TILT_DEG = 1;

// The exit status: 0 with the file written, 1 for a scan that cannot be
// calibrated or a file that cannot be read or written (the reason on
// standard error, no file), 2 for a bad command line.
int runChessboardCalibration(const char* program, int argc, const char* const* argv);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_RUN_H_
