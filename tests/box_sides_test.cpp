// The box's rows of a scan and its height between rows: frames made by hand,
// every frame's box rows lit at one column, the rows that the box's top and
// bottom edges cross given the covered share of the stripe's contrast.
#include "calibrate/box_sides.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kWidth = 200, kRows = 120, kFrames = 30;
constexpr double kContrast = 300;
// A share this faint is not lit (the stripe's own test): the row stays dark
// but its brightest column is the box's.
constexpr double kLitShare = 0.15;

// A scan whose box covers examined rows top .. bottom (in rows; row r spans
// r - 0.5 .. r + 0.5), seen at column 100 + frame / 10 in every frame, in
// pictures of the given JPEG quality. JPEG's smoothing moves the share
// `spill` of each end row's light into the row beyond it.
ScanColumns boxScan(double top, double bottom, double quality = 90, double spill = 0) {
  ScanColumns scan;
  scan.width = kWidth;
  scan.height = kRows;
  scan.rowCount = kRows;
  scan.jpegQuality = quality;
  for (int f = 0; f < kFrames; ++f) {
    std::vector<RowColumn> rows(kRows);
    const double centre = 100 + f / 10.0;
    for (int r = 0; r < kRows; ++r) {
      const double share = std::fmax(0, std::fmin(bottom, r + 0.5) - std::fmax(top, r - 0.5));
      if (share <= 0) continue;
      const double contrast = std::fmin(share, 1.0) * kContrast;
      if (share >= kLitShare) {
        rows[static_cast<size_t>(r)] = {static_cast<int>(std::lround(centre)), centre, contrast,
                                        centre};
      } else {
        rows[static_cast<size_t>(r)] = {-1, -1, contrast, centre};
      }
    }
    // The end rows of the run, and the rows beyond them.
    int first = -1, last = -1;
    for (int r = 0; r < kRows; ++r) {
      if (rows[static_cast<size_t>(r)].column < 0) continue;
      if (first < 0) first = r;
      last = r;
    }
    const int ends[2][2] = {{first, first - 1}, {last, last + 1}};
    for (const auto& end : ends) {
      RowColumn& edge = rows[static_cast<size_t>(end[0])];
      RowColumn& beyond = rows[static_cast<size_t>(end[1])];
      const double moved = spill * edge.contrast;
      edge.contrast -= moved;
      beyond.contrast += moved;
      beyond.dimCentre = centre;
    }
    scan.frames.push_back(rows);
  }
  return scan;
}

}  // namespace

TEST(BoxSides, HeightBetweenRowsFromTheEdgeRowsShares) {
  struct Case {
    const char* what;
    double top, bottom;  // the box's ends, in rows
    double quality, spill;
    bool shares;    // the edges' shares are seen
    double height;  // the height found, in rows
    double sigma;
  };
  const Case cases[] = {
      // A row's centre at each end: whole rows only, the height to half a row.
      {"ends on row boundaries", 20.5, 90.5, 90, 0, false, 70, SIDE_HEIGHT_WHOLE_SIGMA},
      {"half rows at both ends", 20.0, 90.0, 90, 0, true, 70, SIDE_HEIGHT_MIN_SIGMA},
      {"a lit share at the top", 20.3, 90.5, 90, 0, true, 70.2, SIDE_HEIGHT_MIN_SIGMA},
      {"a faint share below the bottom", 20.3, 90.6, 90, 0, true, 70.3, SIDE_HEIGHT_MIN_SIGMA},
      {"faint shares at both ends", 20.9, 90.6, 90, 0, true, 69.7, SIDE_HEIGHT_MIN_SIGMA},
      // JPEG moves a share of the end rows' light into the rows beyond: the
      // two rows together keep it. Whole end rows stay whole; end rows 0.9
      // covered, which read 0.855, are shares (and measured at 0.855).
      {"whole end rows, smoothed", 20.5, 90.5, 90, 0.08, false, 70, SIDE_HEIGHT_WHOLE_SIGMA},
      {"end rows 0.9 covered, smoothed", 19.6, 91.4, 90, 0.05, true, 71.71, SIDE_HEIGHT_MIN_SIGMA},
      {"one end row 0.85 covered", 20.5, 91.35, 90, 0.05, true, 70.8575, SIDE_HEIGHT_MIN_SIGMA},
      // Coarse quantisation: the shares are not read, the height is the
      // whole rows to a row.
      {"half rows, quality 75", 20.0, 90.0, 75, 0, false, 71, SIDE_HEIGHT_COARSE_SIGMA},
      {"half rows, quality unknown", 20.0, 90.0, -1, 0, false, 71, SIDE_HEIGHT_COARSE_SIGMA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BoxSides sides = findBoxSides(boxScan(c.top, c.bottom, c.quality, c.spill));
    EXPECT_EQ(sides.framesSeen, kFrames);
    EXPECT_EQ(sides.edgeShares, c.shares);
    EXPECT_NEAR(sides.heightRows, c.height, 1e-9);
    EXPECT_EQ(sides.heightSigmaRows, c.sigma);
  }
}

// Rows the box's sides do not cover never count, however bright.
TEST(BoxSides, StrayRowsStayOutOfTheHeight) {
  ScanColumns scan = boxScan(20.0, 90.0);
  for (std::vector<RowColumn>& rows : scan.frames) {
    rows[5] = {30, 30.2, kContrast, 30.2};   // a bright stray far from the box's column
    rows[18] = {40, 40.0, kContrast, 40.0};  // and one just beyond the box's top
  }
  const BoxSides sides = findBoxSides(scan);
  EXPECT_TRUE(sides.edgeShares);
  EXPECT_NEAR(sides.heightRows, 70, 1e-9);
  EXPECT_EQ(sides.points.size(), static_cast<size_t>(kFrames) * 71);  // the half rows are lit
}

// Where the laser misses the box it goes on to a wall behind it, lit from
// the picture's top to its bottom at another column: such frames are not
// the box's, and the wall's rows above and below the box in the others are
// strays.
TEST(BoxSides, AWallBehindTheBoxIsNotItsSide) {
  ScanColumns scan = boxScan(20.0, 90.0);
  const auto wall = [](int r) {
    const double column = 60 + r / 40.0;  // a wall seen at a slant
    return RowColumn{static_cast<int>(std::lround(column)), column, kContrast, column};
  };
  for (int f = 0; f < kFrames; ++f) {
    std::vector<RowColumn>& rows = scan.frames[static_cast<size_t>(f)];
    const bool missesTheBox = f % 3 == 0;
    for (int r = 0; r < kRows; ++r) {
      if (missesTheBox || r < 18 || r > 91) rows[static_cast<size_t>(r)] = wall(r);
    }
  }
  const BoxSides sides = findBoxSides(scan);
  EXPECT_EQ(sides.framesSeen, kFrames - kFrames / 3);
  EXPECT_NEAR(sides.heightRows, 70, 1e-9);
  for (const SidePoint& point : sides.points) EXPECT_GT(point.column, 99) << point.frame;
}
