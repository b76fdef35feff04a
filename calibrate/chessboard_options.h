// The command line of the chessboard calibration: quorvellintax-calibrate
// --chessboard CxR --square S [--unit U] [-o FILE], then none or all eight of
// quorvellintax's own settings (the first gives the start's focal length;
// FRAME_SKIP and POINT_SKIP say which frames and rows are read). The
// options are described in calibrate_options.txt with the box's.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_OPTIONS_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_OPTIONS_H_

#include <string>

#include "calibrate/chessboard_frames.h"
#include "scan/scan_settings.h"

struct ChessboardOptions {
  BoardSize board;
  std::string unit = "m";
  std::string output;  // empty: standard output
  ScanSettings settings = defaultScanSettings();
};

// Whether the command line names --chessboard (as an option, not as the
// value of another).
bool asksForChessboard(int argc, const char* const* argv);

// False, with a one-line message in *error, for an unknown option, a missing
// or bad value, no --chessboard or --square, a board whose two ends look
// alike (both counts odd or both even), or a settings count other than 0 or 8.
bool parseChessboardOptions(int argc, const char* const* argv, ChessboardOptions* options,
                            std::string* error);

// The usage line, in the tool's help in every build (one without OpenCV
// refuses --chessboard, saying why).
inline constexpr char CHESSBOARD_USAGE[] =
    "--chessboard CxR --square S [--unit U] [-o FILE]\n"
    "  [HFOV DISTANCE LASER_OFFSET HORIZ_AVG VERT_AVG FRAME_SKIP POINT_SKIP ORIENTATION]";

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_CHESSBOARD_OPTIONS_H_
