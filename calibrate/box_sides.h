// The rows of a scan that show a side of the box. The box is a prism
// standing upright and the program's camera looks along horizontal rays, so
// in every frame all the rows that see the laser on the box see it at one
// and the same column, from the box's top row to its bottom row. So the
// box's rows of a frame are the longest run of lit rows (the stripe's own
// test, stripe.h) whose stripe centres lie near the frame's most common
// column; every other row is a stray and is left out of the fit, and so is
// a stripe within STRIPE_WINDOW pixels of the picture's edge, which the edge
// cuts. A run that reaches the picture's top or bottom row is not the box's
// (the laser on a wall behind it, where it misses the box): the box stands
// in full view, its top and bottom inside the picture.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_BOX_SIDES_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_BOX_SIDES_H_

#include <vector>

#include "calibrate/scan_columns.h"

// A lit point on a side of the box: its frame, examined row and stripe
// centre, and the row's whole-pixel column as the program takes it
// (RowColumn::column), which places the program's own point of the row.
struct SidePoint {
  int frame;
  int row;
  double column;
  int wholeColumn;
};

struct BoxSides {
  std::vector<SidePoint> points;
  int framesSeen = 0;  // frames with a run of the box's rows
  int strayRows = 0;   // examined rows left out
  // The box's height in examined rows (0 when no frame sees it) and its
  // standard uncertainty. A camera's pixel gathers light over its whole
  // height, so a row that the box's top or bottom edge crosses catches the
  // covered share of the stripe: each frame's height is its whole rows plus
  // those shares (the edge rows' contrast over the full rows'), and the
  // frames' heights are averaged. Where the edges show no such share (a
  // picture whose rows sample the scene at their centres) or the JPEG
  // quantisation is too coarse to read them, the height is the whole rows,
  // known only to a row at each edge.
  double heightRows = 0;
  double heightSigmaRows = 0;
  bool edgeShares = false;  // the edges' shares were seen and measure the height
  bool coarseJpeg = false;  // the pictures' quantisation too coarse to read the shares
  double jpegQuality = -1;  // ScanColumns::jpegQuality
};

// Columns within SIDE_COLUMN_SPREAD of a frame's most common column belong
// to its run; a run has at least SIDE_MIN_ROWS rows (and a twentieth of the
// rows) and may have gaps of up to SIDE_MAX_GAP rows.
constexpr double SIDE_COLUMN_SPREAD = 2;
constexpr int SIDE_MIN_ROWS = 8;
constexpr int SIDE_MAX_GAP = 2;
// The full rows' contrast is the mean of a frame's run less SIDE_EDGE_ROWS
// rows at each end. An end row of the run that catches at least
// SIDE_EDGE_WHOLE of it counts as whole, and the row beyond it may catch the
// edge's share. Whether the edges show shares at all is read from the light
// of each end row and of the dark row beyond it together, over a full
// row's: JPEG's smoothing moves a few hundredths of an end row's light into
// the row beyond, so the end row alone reads short (a whole row 0.89 to 1.0
// at quality 90, a row 0.9 covered 0.84 to 0.87), the two rows together
// keep it (a whole row 0.98 to 1.07, both edges' mean 0.98 to 1.06 over 72
// scans at quality 88 to 95; a row 0.9 covered 0.87 to 0.92). The
// shares are seen where that reading, averaged over the frames and over
// both edges, falls below SIDE_EDGE_PARTIAL.
constexpr int SIDE_EDGE_ROWS = 3;
constexpr double SIDE_EDGE_WHOLE = 0.9;
constexpr double SIDE_EDGE_PARTIAL = 0.95;
// The shares are read only in pictures whose JPEG quantisation is no
// coarser than the IJG tables' at this quality (ScanColumns::jpegQuality):
// coarser quantisation rings into the rows beyond the box's edges, lights
// whole rows there and reads shares that are not there (at quality 75 a
// height off by up to 0.9 row, at 60 by up to 1.7 rows).
constexpr double SIDE_SHARES_MIN_QUALITY = 88;
// The height's standard uncertainty when the shares are seen: at least this
// many rows (JPEG's rounding and the noise move an edge row's contrast alike
// in every frame, by up to about a tenth of a row), and without them half a
// row: each end lies anywhere within a row, and a row next to an end may
// catch the stripe; a row where the quantisation is coarser, whose rings
// may light a row beyond each end.
constexpr double SIDE_HEIGHT_MIN_SIGMA = 0.1;
constexpr double SIDE_HEIGHT_WHOLE_SIGMA = 0.5;
constexpr double SIDE_HEIGHT_COARSE_SIGMA = 1.0;

BoxSides findBoxSides(const ScanColumns& scan);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_BOX_SIDES_H_
