// The box's rows of a scan and its height between rows: frames made by hand,
// every frame's box rows lit at one column, the rows that the box's top and
// bottom edges cross given the covered share of the stripe's contrast.
#include "tools/calibrate/box_sides.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kWidth = 200, kRows = 120, kFrames = 30;
constexpr double kContrast = 300;
// A share this faint is not lit (the stripe's own test): the row stays dark
// but its brightest column is the box's.
constexpr double kLitShare = 0.15;

// A scan whose box covers examined rows top .. bottom (in rows; row r spans
// r - 0.5 .. r + 0.5), seen at column 100 + frame / 10 in every frame.
ScanColumns boxScan(double top, double bottom) {
  ScanColumns scan;
  scan.width = kWidth;
  scan.height = kRows;
  scan.rowCount = kRows;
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
    scan.frames.push_back(rows);
  }
  return scan;
}

}  // namespace

TEST(BoxSides, HeightBetweenRowsFromTheEdgeRowsShares) {
  struct Case {
    const char* what;
    double top, bottom;  // the box's ends, in rows
    bool shares;         // the edges' shares are seen
    double height;       // the height found, in rows
    double sigma;
  };
  const Case cases[] = {
      // A row's centre at each end: whole rows only, the height to half a row.
      {"ends on row boundaries", 20.5, 90.5, false, 70, SIDE_HEIGHT_WHOLE_SIGMA},
      {"half rows at both ends", 20.0, 90.0, true, 70, SIDE_HEIGHT_MIN_SIGMA},
      {"a lit share at the top", 20.3, 90.5, true, 70.2, SIDE_HEIGHT_MIN_SIGMA},
      {"a faint share below the bottom", 20.3, 90.6, true, 70.3, SIDE_HEIGHT_MIN_SIGMA},
      {"faint shares at both ends", 20.9, 90.6, true, 69.7, SIDE_HEIGHT_MIN_SIGMA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BoxSides sides = findBoxSides(boxScan(c.top, c.bottom));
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
