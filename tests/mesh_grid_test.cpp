// The mesh tool's grid of windows and its triangles: which windows count,
// their means, the ends that move to the object's edge, the finer grid
// across the turn, the cells that are split, the depth jumps that are not
// bridged and the hidden sides that are, and the fans that touch at one
// vertex.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "mesh/grid_ends.h"
#include "mesh/grid_refine.h"
#include "mesh/grid_triangles.h"
#include "mesh/point_grid.h"
#include "mesh/window_curvature.h"
#include "tests/mesh_fixtures.h"
#include "tests/test_support.h"

namespace {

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
    double x = 0, z = 0, red = 0;
    for (int i = 0; i < c.lit; ++i) {
      x += sampleAt(&scan, frames[i], rows[i]).x;
      z += sampleAt(&scan, frames[i], rows[i]).z;
      red += sampleAt(&scan, frames[i], rows[i]).red;
    }
    EXPECT_NEAR(v.x, x / c.lit, 1e-9) << c.lit << " lit";
    EXPECT_NEAR(v.z, z / c.lit, 1e-9) << c.lit << " lit";
    // Along the laser line of the group's mean turn: the chord's middle.
    EXPECT_GT(v.rho, 0.04) << c.lit << " lit";
    EXPECT_LT(v.rho, 0.05) << c.lit << " lit";
    EXPECT_FLOAT_EQ(v.red, static_cast<float>(red / c.lit)) << c.lit << " lit";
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

TEST(GridEnds, UprightWallsEndHalfARowBeyondTheirLastLitRow) {
  // A tube lit on rows 2 .. 7 of 10 ends between rows 1 and 2 and between
  // 7 and 8: its end vertices move there along the wall, from their
  // window's mean. A wall that leans more than 45 degrees keeps its ends.
  struct Case {
    const char* what;
    int horiz, vert;
    double lean;         // radius change per row
    double top, bottom;  // the end vertices' heights, in rows
  } cases[] = {
      {"1 x 1", 1, 1, 0, 1.5, 7.5}, {"2 x 2", 2, 2, 0, 1.5, 7.5}, {"leaning", 1, 1, 0.0015, 2, 7}};
  for (const Case& c : cases) {
    ScanSamples scan = cylinderScan(12, 10);
    for (int f = 0; f < scan.frames; ++f) {
      for (int r = 0; r < scan.rows; ++r) {
        RowSample& s = sampleAt(&scan, f, r);
        s.lit = r >= 2 && r <= 7;
        const double turn = 2 * M_PI * f / scan.frames, radius = 0.05 + c.lean * r;
        s.x = static_cast<float>(radius * std::sin(turn));
        s.y = static_cast<float>(radius * std::cos(turn));
      }
    }
    const ScanSettings settings = settingsFrom(
        {"50", "0.3", "45", std::to_string(c.horiz), std::to_string(c.vert), "1", "1", "0"});
    PointGrid grid = makePointGrid(scan, settings);
    const PointGrid before = grid;
    moveEndsToEdges(scan, settings, &grid);
    for (int g = 0; g < grid.columns; ++g) {
      int first = 0, last = grid.rows - 1;
      while (!grid.at(g, first).valid) ++first;
      while (!grid.at(g, last).valid) --last;
      EXPECT_NEAR(grid.at(g, first).z, c.top * 0.001, 1e-7) << c.what;
      EXPECT_NEAR(grid.at(g, last).z, c.bottom * 0.001, 1e-7) << c.what;
      for (int k = first; k <= last; ++k) {
        // On the wall still: at its distance from the axis.
        const GridVertex &v = grid.at(g, k), &old = before.at(g, k);
        EXPECT_NEAR(std::hypot(v.x, v.y), std::hypot(old.x, old.y) + c.lean / 0.001 * (v.z - old.z),
                    1e-6)
            << c.what;
      }
    }
  }
}

// A scan of a square tube about the axis, its sides 2 r wide along x and y:
// cylinderScan's frames and rows, each sample moved onto the square.
ScanSamples squareTube(int frames, int rows, double r) {
  ScanSamples tube = cylinderScan(frames, rows, r);
  for (int f = 0; f < frames; ++f) {
    const double turn = 2 * M_PI * f / frames;
    const double reach = r / std::max(std::fabs(std::sin(turn)), std::fabs(std::cos(turn)));
    for (int k = 0; k < rows; ++k) {
      sampleAt(&tube, f, k).x = static_cast<float>(reach * std::sin(turn));
      sampleAt(&tube, f, k).y = static_cast<float>(reach * std::cos(turn));
    }
  }
  return tube;
}

// The largest distance of the grid's valid vertices from a curve of the
// horizontal plane, given as the distance of a point (x, y) from it.
template <typename Distance>
double farthest(const PointGrid& grid, Distance distance) {
  double worst = 0;
  for (const GridVertex& v : grid.vertices) {
    if (v.valid) worst = std::max(worst, distance(v.x, v.y));
  }
  return worst;
}

TEST(GridRefine, FollowsCirclesAndCornersBetweenTheColumns) {
  // A cylinder and a square tube about the axis, each refined fourfold: the
  // new vertices lie on the circle within a tiny part of the chord's sag,
  // and on the square's sides, its corners among them, where chords would
  // cut them.
  const int frames = 30;
  const double r = 0.05;
  const auto circle = [&](double x, double y) { return std::fabs(std::hypot(x, y) - r); };
  const auto square = [&](double x, double y) {
    return std::fabs(std::max(std::fabs(x), std::fabs(y)) - r);
  };
  const ScanSamples tube = squareTube(frames, 3, r);
  const ScanSettings settings = settingsFrom({"50", "0.3", "45", "1", "1", "1", "1", "0"});
  const PointGrid round = makePointGrid(cylinderScan(frames, 3, r), settings);
  const PointGrid squared = makePointGrid(tube, settings);
  const PointGrid fineRound = refineAcross(round, 4, false),
                  fineSquare = refineAcross(squared, 4, false);
  ASSERT_EQ(fineRound.columns, 4 * frames);
  EXPECT_NEAR(fineRound.turnStep, round.turnStep / 4, 1e-12);
  for (const PointGrid* g : {&fineRound, &fineSquare}) {
    for (const GridVertex& v : g->vertices) EXPECT_TRUE(v.valid);
  }
  const double sag = r * (1 - std::cos(M_PI / frames));
  EXPECT_LT(farthest(fineRound, circle), sag / 20);
  EXPECT_LT(farthest(fineSquare, square), 1e-6);
  // The corner at 45 degrees: a new vertex on it.
  double nearest = 1;
  for (const GridVertex& v : fineSquare.vertices) {
    nearest = std::min(nearest, std::hypot(v.x - r, v.y - r));
  }
  EXPECT_LT(nearest, 1e-6);
}

TEST(WindowCurvature, MeansOfABendGoBackOntoIt) {
  // Windows of 3 frames of a cylinder 4 degrees apart average to points
  // inside it, by r (1 - cos 4) 2 / 3; corrected they lie on it. On a
  // square tube's flat sides the means lie on the sides and stay there;
  // next to its corners nothing moves.
  const double r = 0.05;
  const auto circle = [&](double x, double y) { return std::fabs(std::hypot(x, y) - r); };
  const auto square = [&](double x, double y) {
    return std::fabs(std::max(std::fabs(x), std::fabs(y)) - r);
  };
  const ScanSettings settings = settingsFrom({"50", "0.3", "45", "3", "1", "1", "1", "0"});
  PointGrid round = makePointGrid(cylinderScan(90, 3, r), settings);
  const double inside = r * (1 - std::cos(4 * M_PI / 180)) * 2 / 3;
  EXPECT_NEAR(farthest(round, circle), inside, inside / 100);
  undoWindowCurvature(settings, &round);
  EXPECT_LT(farthest(round, circle), inside / 50);

  PointGrid squared = makePointGrid(squareTube(90, 3, r), settings);
  const PointGrid before = squared;
  undoWindowCurvature(settings, &squared);
  for (size_t i = 0; i < squared.vertices.size(); ++i) {
    const GridVertex &v = squared.vertices[i], &old = before.vertices[i];
    // The means off the square are those across a corner, which stay.
    if (square(old.x, old.y) > 1e-6) {
      EXPECT_EQ(v.x, old.x);
      EXPECT_EQ(v.y, old.y);
    } else {
      EXPECT_LT(square(v.x, v.y), 1e-6);
    }
  }
}

TEST(WindowCurvature, TheSeamAfterLeftOverFramesBendsLikeTheRest) {
  // Windows of 3 frames of a cylinder, 4 degrees apart: with 1 or 2 frames
  // left over after the last window, the turn from the last column back to
  // the first is longer than the others. Corrected and refined fourfold
  // across the turn, the vertices there lie on the circle as well as the
  // others do; taking every step as equal would put them off it by a good
  // part of the windows' inset.
  const double r = 0.05;
  const auto circle = [&](double x, double y) { return std::fabs(std::hypot(x, y) - r); };
  const ScanSettings settings = settingsFrom({"50", "0.3", "45", "3", "1", "1", "1", "0"});
  struct Case {
    int frames;
    double seamStep;
  } cases[] = {{90, 1}, {91, 4 / 3.0}, {92, 5 / 3.0}};
  for (const Case& c : cases) {
    PointGrid grid = makePointGrid(cylinderScan(c.frames, 3, r), settings);
    EXPECT_NEAR(grid.seamStep, c.seamStep, 1e-12) << c.frames;
    undoWindowCurvature(settings, &grid);
    const double step = 2 * M_PI * 3 / c.frames;
    const double inside = r * (1 - std::cos(step / 3)) * 2 / 3;
    EXPECT_LT(farthest(grid, circle), inside / 20) << c.frames;
    const double sag = r * (1 - std::cos(c.seamStep * step / 2));
    EXPECT_LT(farthest(refineAcross(grid, 4, false), circle), sag / 20) << c.frames;
  }
}

TEST(GridRefine, WindowsAcrossACornerMoveOntoIt) {
  // Windows of two frames of a square tube, 6 degrees apart: those of 132
  // and 138 degrees and of 312 and 318 average to a point inside the corner
  // between; the refined grid, even of factor 1, has it on the corner when
  // asked to (and the corners between two windows on a vertex of their
  // own).
  const double r = 0.05;
  const auto square = [&](double x, double y) {
    return std::fabs(std::max(std::fabs(x), std::fabs(y)) - r);
  };
  const PointGrid grid = makePointGrid(squareTube(60, 3, r),
                                       settingsFrom({"50", "0.3", "45", "2", "1", "1", "1", "0"}));
  EXPECT_GT(farthest(grid, square), 0.001);
  EXPECT_LT(farthest(refineAcross(grid, 1, true), square), 1e-6);
  EXPECT_GT(farthest(refineAcross(grid, 1, false), square), 0.001);
}

TEST(GridRefine, FactorKeepsTheChordsSagWithinAPartOfAColumn) {
  const PointGrid grid = makePointGrid(cylinderScan(24, 2, 0.05),
                                       settingsFrom({"50", "0.3", "45", "1", "1", "1", "1", "0"}));
  // 0.26 rad at 0.05 from the axis sags 0.00043; a twentieth of a column
  // of 0.0005 takes 7 parts, and of a wider one fewer.
  struct Case {
    double columnLength;
    int factor;
  } cases[] = {{0, 1}, {0.0005, 7}, {0.002, 4}, {0.05, 1}, {1e-6, MAX_FACTOR}};
  for (const Case& c : cases) {
    EXPECT_EQ(refinementFactor(grid, c.columnLength), c.factor) << c.columnLength;
  }
}

// A scan of a sphere of radius 0.01 about the axis: cylinderScan's frames,
// `rows` rows 0.0008 apart from 0.008 above its centre to as far below,
// each sample moved onto the sphere at its height.
ScanSamples sphereScan(int frames, int rows) {
  const double r = 0.01, step = 0.0008;
  ScanSamples ball = cylinderScan(frames, rows, r, step);
  for (int f = 0; f < frames; ++f) {
    const double turn = 2 * M_PI * f / frames;
    for (int k = 0; k < rows; ++k) {
      RowSample& s = sampleAt(&ball, f, k);
      const double z = -0.008 + k * step, reach = std::sqrt(r * r - z * z);
      s.x = static_cast<float>(reach * std::sin(turn));
      s.y = static_cast<float>(reach * std::cos(turn));
      s.z = static_cast<float>(z);
    }
  }
  return ball;
}

// Vertices less edges plus triangles: the same for surfaces of one shape,
// less where a crack opens between them.
long eulerCharacteristic(const std::vector<GridTriangle>& triangles) {
  std::set<size_t> vertices;
  for (const GridTriangle& t : triangles) vertices.insert(t.begin(), t.end());
  return static_cast<long>(vertices.size()) - static_cast<long>(edgeUse(triangles).size()) +
         static_cast<long>(triangles.size());
}

TEST(GridRefine, RowsBetweenFollowTheColumnsBends) {
  // A sphere's grid refined along its columns: the new vertices lie on the
  // sphere within a small part of the chords' sag, every cell between rows
  // that have a row beyond on either side becomes `factor` cells, and the
  // surface stays one of the same shape, without cracks. Also with a point
  // missing, whose cells of three corners become fans, and on a cylinder,
  // whose straight columns stay straight.
  const double r = 0.01;
  const auto ball = [&](const GridVertex& v) {
    return std::fabs(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) - r);
  };
  const auto tube = [&](const GridVertex& v) { return std::fabs(std::hypot(v.x, v.y) - 0.05); };
  const ScanSettings settings = settingsFrom({"50", "0.3", "45", "1", "1", "1", "1", "0"});
  const int frames = 24, rows = 21;
  ScanSamples holed = sphereScan(frames, rows);
  sampleAt(&holed, 5, 9).lit = false;
  struct Case {
    const char* what;
    ScanSamples scan;
    bool round;
    int factor;
    size_t triangles;  // 0: not counted
  } cases[] = {
      {"sphere, 1", sphereScan(frames, rows), true, 1, 2 * frames * (rows - 1)},
      {"sphere, 2", sphereScan(frames, rows), true, 2, 2 * frames * (2 * (rows - 3) + 2)},
      {"sphere, 5", sphereScan(frames, rows), true, 5, 2 * frames * (5 * (rows - 3) + 2)},
      {"sphere with a gap, 3", holed, true, 3, 0},
      {"cylinder, 4", cylinderScan(frames, rows), false, 4, 2 * frames * (4 * (rows - 3) + 2)},
  };
  for (const Case& c : cases) {
    const PointGrid grid = makePointGrid(c.scan, settings);
    const std::vector<GridTriangle> coarse = gridTriangles(grid);
    PointGrid fine;
    std::vector<GridTriangle> triangles;
    refineAlong(grid, coarse, c.factor, &fine, &triangles);
    ASSERT_EQ(fine.rows, c.factor * (rows - 1) + 1) << c.what;
    if (c.triangles > 0) {
      EXPECT_EQ(triangles.size(), c.triangles) << c.what;
    }
    for (const auto& entry : edgeUse(triangles)) ASSERT_LE(entry.second, 2) << c.what;
    EXPECT_EQ(eulerCharacteristic(triangles), eulerCharacteristic(coarse)) << c.what;
    // The chords between the rows near the poles sag by about 0.000027.
    double worst = 0;
    for (const GridTriangle& t : triangles) {
      for (size_t i : t) {
        ASSERT_TRUE(fine.vertices[i].valid) << c.what;
        worst = std::max(worst, c.round ? ball(fine.vertices[i]) : tube(fine.vertices[i]));
      }
    }
    EXPECT_LT(worst, c.round ? 0.000027 / 10 : 1e-7) << c.what;
  }
}

TEST(GridRefine, FactorAlongKeepsTheChordsSagWithinAPartOfAColumn) {
  const ScanSettings settings = settingsFrom({"50", "0.3", "45", "1", "1", "1", "1", "0"});
  const PointGrid ball = makePointGrid(sphereScan(24, 21), settings);
  const PointGrid tube = makePointGrid(cylinderScan(24, 21), settings);
  struct Case {
    const PointGrid* grid;
    double columnLength;
    int factor;
  } cases[] = {{&ball, 0, 1},
               {&ball, 0.05, 1},
               {&ball, 1e-7, MAX_FACTOR},
               {&tube, 1e-7, 1},
               {&ball, 0.0004, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(refinementFactorAlong(*c.grid, c.columnLength), c.factor) << c.columnLength;
  }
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
