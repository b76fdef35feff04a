// The mesh tool's grid of windows and its triangles: which windows count,
// their means, the cells that are split and the depth jumps that are not
// bridged, and the fans that touch at one vertex.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "tests/test_support.h"
#include "tools/mesh/grid_triangles.h"
#include "tools/mesh/point_grid.h"

namespace {

// A scan of a cylinder of radius `radius` about the axis: frame f at the turn
// 2 pi f / frames, row r at height r * step, every row lit.
ScanSamples cylinderScan(int frames, int rows, double radius = 0.05, double step = 0.001) {
  ScanSamples scan;
  scan.frames = frames;
  scan.rows = rows;
  for (int f = 0; f < frames; ++f) {
    const double turn = 2 * M_PI * f / frames;
    for (int r = 0; r < rows; ++r) {
      RowSample s;
      s.lit = true;
      s.x = static_cast<float>(radius * std::sin(turn));
      s.y = static_cast<float>(radius * std::cos(turn));
      s.z = static_cast<float>(r * step);
      s.red = 40;
      s.green = 80;
      s.blue = 120;
      scan.samples.push_back(s);
    }
  }
  return scan;
}

RowSample& sampleAt(ScanSamples* scan, int frame, int row) {
  return scan->samples[static_cast<size_t>(frame) * static_cast<size_t>(scan->rows) +
                       static_cast<size_t>(row)];
}

// Each edge of the triangles with the number of triangles on it.
std::map<std::pair<size_t, size_t>, int> edgeUse(const std::vector<GridTriangle>& triangles) {
  std::map<std::pair<size_t, size_t>, int> use;
  for (const GridTriangle& t : triangles) {
    for (int i = 0; i < 3; ++i) {
      const size_t a = t[static_cast<size_t>(i)], b = t[static_cast<size_t>((i + 1) % 3)];
      ++use[{std::min(a, b), std::max(a, b)}];
    }
  }
  return use;
}

TEST(PointGrid, WindowsCountWhenHalfTheirSamplesAreLit) {
  // 2 x 2 windows: a window with 4, 3 or 2 lit samples counts and is the
  // mean of those; one with 1 or 0 does not.
  struct Case {
    int lit;
    bool valid;
  } cases[] = {{4, true}, {3, true}, {2, true}, {1, false}, {0, false}};
  for (const Case& c : cases) {
    ScanSamples scan = cylinderScan(6, 4);
    const int frames[4] = {0, 1, 0, 1}, rows[4] = {0, 0, 1, 1};
    for (int i = c.lit; i < 4; ++i) {
      RowSample& s = sampleAt(&scan, frames[i], rows[i]);
      s.lit = false;
      s.x = s.y = 1e3f;  // a stray point, to be left out of the mean
    }
    const PointGrid grid =
        makePointGrid(scan, settingsFrom({"50", "0.3", "45", "2", "2", "1", "1", "0"}));
    ASSERT_EQ(grid.columns, 3);
    ASSERT_EQ(grid.rows, 2);
    const GridVertex& v = grid.at(0, 0);
    EXPECT_EQ(v.valid, c.valid) << c.lit << " lit";
    if (!c.valid) continue;
    double x = 0, z = 0;
    for (int i = 0; i < c.lit; ++i) {
      x += sampleAt(&scan, frames[i], rows[i]).x;
      z += sampleAt(&scan, frames[i], rows[i]).z;
    }
    EXPECT_NEAR(v.x, x / c.lit, 1e-9) << c.lit << " lit";
    EXPECT_NEAR(v.z, z / c.lit, 1e-9) << c.lit << " lit";
    // Along the laser line of the group's mean turn: the chord's middle.
    EXPECT_GT(v.rho, 0.04) << c.lit << " lit";
    EXPECT_LT(v.rho, 0.05) << c.lit << " lit";
    EXPECT_FLOAT_EQ(v.red, 40);
  }
}

TEST(PointGrid, LeavesOutTheIncompleteWindows) {
  // 7 frames and 5 rows in windows of 2 x 2: 3 columns of 2 rows, as the
  // program's cloud has them.
  const PointGrid grid =
      makePointGrid(cylinderScan(7, 5), settingsFrom({"50", "0.3", "45", "2", "2", "1", "1", "0"}));
  EXPECT_EQ(grid.columns, 3);
  EXPECT_EQ(grid.rows, 2);
  EXPECT_NEAR(grid.rowStep, 0.002, 1e-9);
  EXPECT_NEAR(grid.turnStep, 2 * M_PI / 3, 1e-12);
}

TEST(GridTriangles, CloseTheTurnWithTwoTrianglesPerCell) {
  const int frames = 24, rows = 10;
  const PointGrid grid = makePointGrid(cylinderScan(frames, rows),
                                       settingsFrom({"50", "0.3", "45", "1", "1", "1", "1", "0"}));
  const std::vector<GridTriangle> triangles = gridTriangles(grid);
  EXPECT_EQ(triangles.size(), static_cast<size_t>(2 * frames * (rows - 1)));
  // A cylinder open at both ends: inner edges on two triangles, the top and
  // bottom rings' edges on one.
  size_t border = 0;
  for (const auto& entry : edgeUse(triangles)) {
    ASSERT_LE(entry.second, 2);
    border += entry.second == 1;
  }
  EXPECT_EQ(border, static_cast<size_t>(2 * frames));
}

TEST(GridTriangles, DoNotBridgeDepthJumps) {
  // One point far off the surface (a stray or a hidden part): none of its
  // edges is kept, so it has no triangle; nor has an unlit one.
  const int frames = 24, rows = 10;
  ScanSamples scan = cylinderScan(frames, rows);
  sampleAt(&scan, 5, 4).x *= 3;
  sampleAt(&scan, 12, 6).lit = false;
  const PointGrid grid =
      makePointGrid(scan, settingsFrom({"50", "0.3", "45", "1", "1", "1", "1", "0"}));
  const std::vector<GridTriangle> triangles = gridTriangles(grid);
  for (const GridTriangle& t : triangles) {
    for (size_t i : t) {
      EXPECT_NE(i, grid.index(5, 4));
      EXPECT_NE(i, grid.index(12, 6));
    }
  }
  // Each of their four cells keeps one triangle of its other three corners.
  EXPECT_EQ(triangles.size(), static_cast<size_t>(2 * frames * (rows - 1) - 8));
  EXPECT_TRUE(isJump(grid, grid.at(5, 4), grid.at(6, 4), 1, 0));
  EXPECT_FALSE(isJump(grid, grid.at(6, 4), grid.at(7, 4), 1, 0));
  EXPECT_FALSE(isJump(grid, grid.at(6, 4), grid.at(6, 5), 0, 1));
}

TEST(GridTriangles, BridgeColumnsThatSawNothing) {
  // A run of columns unlit from top to bottom (a side hidden behind a
  // corner) would cut the surface into pieces along it: runs of up to a
  // sixth of the turn are bridged by one cell per row pair, so the surface
  // keeps the top and bottom rings as its only border. A wider run is not.
  const int frames = 24, rows = 6;
  struct Case {
    int gap;
    bool bridged;
  } cases[] = {{1, true}, {3, true}, {4, true}, {5, false}};
  for (const Case& c : cases) {
    ScanSamples scan = cylinderScan(frames, rows);
    for (int f = 10; f < 10 + c.gap; ++f) {
      for (int r = 0; r < rows; ++r) sampleAt(&scan, f, r).lit = false;
    }
    const PointGrid grid =
        makePointGrid(scan, settingsFrom({"50", "0.3", "45", "1", "1", "1", "1", "0"}));
    const std::vector<GridTriangle> triangles = gridTriangles(grid);
    const size_t cells = static_cast<size_t>(frames - c.gap - (c.bridged ? 0 : 1));
    EXPECT_EQ(triangles.size(), 2 * cells * (rows - 1)) << c.gap << " columns";
    size_t border = 0;
    for (const auto& entry : edgeUse(triangles)) border += entry.second == 1;
    const size_t rings = 2 * static_cast<size_t>(frames - c.gap);
    EXPECT_EQ(border, c.bridged ? rings : rings - 2 + 2 * (rows - 1)) << c.gap << " columns";
  }
}

TEST(GridTriangles, CellsOfThreeCornersGetOneTriangle) {
  const int frames = 12, rows = 3;
  ScanSamples scan = cylinderScan(frames, rows);
  sampleAt(&scan, 0, 0).lit = false;  // the corner of one cell only (and of the last column's)
  const PointGrid grid =
      makePointGrid(scan, settingsFrom({"50", "0.3", "45", "1", "1", "1", "1", "0"}));
  const std::vector<GridTriangle> triangles = gridTriangles(grid);
  EXPECT_EQ(triangles.size(), static_cast<size_t>(2 * frames * (rows - 1) - 2));
}

TEST(GridTriangles, OneFanPerVertex) {
  // Two fans that meet at vertex 0 only: the smaller goes. A fan whose
  // triangles share edges round the vertex stays whole.
  std::vector<GridTriangle> triangles = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 5, 6}};
  keepOneFanPerVertex(&triangles);
  EXPECT_EQ(triangles, (std::vector<GridTriangle>{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}));
  std::vector<GridTriangle> fan = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}};
  const std::vector<GridTriangle> before = fan;
  keepOneFanPerVertex(&fan);
  EXPECT_EQ(fan, before);
}

}  // namespace
