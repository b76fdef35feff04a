// The lit points of a scan placed by a calibrated scanner (camera/
// scanner_camera.h): every stripe centre of a run of lit rows, triangulated
// into the object frame (z up along the turntable's axis, lengths in the
// camera file's unit), and, for each frame whose longest run ends at an edge
// of the object at both ends, the height between those edges, each placed
// between rows by the share of the stripe that the edge's row catches.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_LIT_POINTS_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_LIT_POINTS_H_

#include <vector>

#include "calibrate/scan_columns.h"
#include "camera/scanner_camera.h"

struct LitPoints {
  std::vector<Vec3> points;  // object frame
  std::vector<int> frames;   // the frame of each point
  // Per frame with clean edges: the height between them, and the heights of
  // the upper and the lower edge.
  std::vector<double> heights, upperZ, lowerZ;
  int framesWithRuns = 0;  // frames with a run of lit rows
  int dropped = 0;         // lit rows left out: off every run, or no ray through them
};

// A run: lit rows whose centres step by at most LIT_RUN_STEP pixels from
// row to row, with gaps of at most SIDE_MAX_GAP rows, of at least
// SIDE_MIN_ROWS rows (and a twentieth of the picture's), that reaches
// neither the picture's top nor its bottom row (the laser on something
// behind the object). An edge's share is read against the contrast of the
// LIT_FULL_ROWS rows of the run that follow SIDE_EDGE_ROWS rows from its
// end, and the run's centre at the edge from a line through the centres of
// LIT_LINE_ROWS rows from its end.
constexpr double LIT_RUN_STEP = 2;
constexpr int LIT_FULL_ROWS = 8;
constexpr int LIT_LINE_ROWS = 16;

// The frames must be read with one row per examined row (POINT_SKIP 1).
LitPoints findLitPoints(const ScanColumns& scan, const ScannerCamera& scanner,
                        const TableFrame& table);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_LIT_POINTS_H_
