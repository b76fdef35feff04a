/*
 * Turns the chessboard calibration's command line into a ChessboardOptions. One pass over the
 * arguments takes each option with its value and sets bare arguments aside, in order, for the
 * scanner's own settings parser, which is called last. Board and square are checked for presence
 * only after that pass, so options and settings may come in any order.
 */
#include "calibrate/chessboard_options.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "scan/message_text.h"
#include "toolkit/option_name.h"
#include "toolkit/option_numbers.h"

namespace {

// Inner corners a board may have along each side: OpenCV finds none with
// fewer than 3.
constexpr long long BOARD_MIN_CORNERS = 3, BOARD_MAX_CORNERS = 64;

// "9x6" splits at its first x into "9" and "6", giving 9 columns and 6 rows. Both outputs stay
// untouched unless both counts are in range.
bool boardCorners(const char* text, int* columns, int* rows) {
  const char* x = std::strchr(text, 'x');
  if (!x) return false;
  const std::string first(text, static_cast<size_t>(x - text));
  long long c = 0, r = 0;
  if (!wholeNumber(first.c_str(), BOARD_MIN_CORNERS, BOARD_MAX_CORNERS, &c) ||
      !wholeNumber(x + 1, BOARD_MIN_CORNERS, BOARD_MAX_CORNERS, &r)) {
    return false;
  }
  *columns = static_cast<int>(c);
  *rows = static_cast<int>(r);
  return true;
}

bool unitName(const std::string& unit) {
  if (unit.empty() || unit.size() > 16) return false;
  for (char c : unit) {
    // The cast matters: isalpha is undefined for a negative char, which a byte above 127 can be.
    if (!std::isalpha(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

bool asksForChessboard(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--chessboard") == 0) return true;
    // Skips the option's value, so in "-o --chessboard" the second word counts as a file name.
    if (std::strncmp(argv[i], "--", 2) == 0 || std::strcmp(argv[i], "-o") == 0) ++i;
  }
  return false;
}

// On failure *options may already hold the values read before the bad one. A repeated option
// overwrites the earlier one.
bool parseChessboardOptions(int argc, const char* const* argv, ChessboardOptions* options,
                            std::string* error) {
  bool boardGiven = false, squareGiven = false;
  // The program's name goes first, so the list has argv's shape.
  std::vector<const char*> settings = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (!isOptionName(name)) {
      settings.push_back(argv[i]);
      continue;
    }
    if (name != "--chessboard" && name != "--square" && name != "--unit" && name != "-o") {
      *error = "unknown option " + quotedText(name) + " for the chessboard calibration";
      return false;
    }
    if (i + 1 >= argc) {
      *error = "option " + name + " needs a value";
      return false;
    }
    const char* value = argv[++i];
    if (name == "--chessboard") {
      BoardSize& board = options->board;
      if (!boardCorners(value, &board.columns, &board.rows)) {
        *error = "bad value " + quotedText(value) +
                 " for --chessboard: give the inner corners along a row and down a column, "
                 "each 3 to 64, as CxR";
        return false;
      }
      if (!boardEndsDiffer(board)) {
        *error = "--chessboard " + quotedText(value) +
                 ": one count must be odd and the other even, so that the board's two ends "
                 "can be told apart";
        return false;
      }
      boardGiven = true;
    } else if (name == "--square") {
      if (!finiteNumber(value, &options->board.square) || !(options->board.square > 0)) {
        *error = "bad value " + quotedText(value) + " for --square: give a length above 0";
        return false;
      }
      squareGiven = true;
    } else if (name == "--unit") {
      if (!unitName(value)) {
        *error = "bad value " + quotedText(value) + " for --unit: give a unit's name in letters";
        return false;
      }
      options->unit = value;
    } else {
      // An empty name is refused because an empty output means standard output.
      if (*value == '\0') {
        *error = "-o needs a file name";
        return false;
      }
      options->output = value;
    }
  }
  if (!boardGiven || !squareGiven) {
    *error =
        "--chessboard CxR and --square S are needed: the board's inner corners and the "
        "side of a square";
    return false;
  }
  return scannerSettings(settings, "quorvellintax-calibrate", &options->settings, error);
}
