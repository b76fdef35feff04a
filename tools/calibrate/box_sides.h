// The rows of a scan that show a side of the box. The box is a prism
// standing upright and the program's camera looks along horizontal rays, so
// in every frame all the rows that see the laser on the box see it at one
// and the same column, from the box's top row to its bottom row. So the
// box's rows of a frame are the longest run of lit rows (the stripe's own
// test, stripe.h) whose stripe centres lie near the frame's most common
// column; every other row is a stray and is left out of the fit, and so is
// a stripe within STRIPE_WINDOW pixels of the picture's edge, which the edge
// cuts.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_BOX_SIDES_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_BOX_SIDES_H_

#include <vector>

#include "tools/calibrate/scan_columns.h"

// A lit point on a side of the box: its frame, examined row and stripe
// centre.
struct SidePoint {
  int frame;
  int row;
  double column;
};

struct BoxSides {
  std::vector<SidePoint> points;
  int framesSeen = 0;  // frames with a run of the box's rows
  int strayRows = 0;   // examined rows left out
  // The box's height in examined rows: the median run length of the frames
  // that see it (0 when none does).
  double heightRows = 0;
};

// Columns within SIDE_COLUMN_SPREAD of a frame's most common column belong
// to its run; a run has at least SIDE_MIN_ROWS rows (and a twentieth of the
// rows) and may have gaps of up to SIDE_MAX_GAP rows.
constexpr double SIDE_COLUMN_SPREAD = 2;
constexpr int SIDE_MIN_ROWS = 8;
constexpr int SIDE_MAX_GAP = 2;

BoxSides findBoxSides(const ScanColumns& scan);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_BOX_SIDES_H_
