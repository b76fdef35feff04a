// The mesh's samples placed by the real camera: a stripe centre triangulated
// into the object frame and handed to the grid in the program's coordinates,
// for a table turning either way; a ray the model drops becomes an unlit
// row; and a whole off-axis cylinder, placed row by row and meshed, comes out
// as the true object (not its mirror image) for both senses of the turn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "camera/scanner_camera.h"
#include "mesh/camera_placement.h"
#include "mesh/grid_ends.h"
#include "mesh/point_grid.h"
#include "mesh/scan_mesh.h"
#include "tests/test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDistance = 0.3;  // camera centre to the axis

// A 320 x 240 pinhole without distortion looking at a vertical axis
// kDistance ahead, the laser plane through the axis and a source on the
// camera's left, 45 degrees round from the camera's line. The axis points
// down (camera +y) for a table turning clockwise seen from above.
ScannerCamera rig(bool clockwise) {
  ScannerCamera s;
  s.camera.fx = s.camera.fy = 343;
  s.camera.cx = 159.5;
  s.camera.cy = 119.5;
  s.camera.width = 320;
  s.camera.height = 240;
  s.axis.point = {0, 0, kDistance};
  s.axis.direction = {0, clockwise ? 1.0 : -1.0, 0};
  // The plane holds the axis and the source at (-kDistance, 0, 0).
  const Vec3 towardSource = Vec3{-kDistance, 0, 0} - s.axis.point;
  s.laser.normal = unit(cross(Vec3{0, 1, 0}, towardSource));
  s.laser.offset = dot(s.laser.normal, s.axis.point);
  return s;
}

CameraPlacement placementOf(bool clockwise, int pointSkip = 1) {
  CameraPlacement p;
  EXPECT_TRUE(makeCameraPlacement(rig(clockwise), pointSkip, "rig.yml", &p));
  return p;
}

// The table-frame point of an object-frame point at frame i of n: the table
// carries the object round clockwise or counter-clockwise seen from above.
Vec3 tableFromObject(const CameraPlacement& p, const Vec3& object, int i, int n) {
  const double turn = 2 * kPi * i / n * (p.table.counterClockwise ? 1 : -1);
  const double c = std::cos(turn), s = std::sin(turn);
  return {c * object.x - s * object.y, s * object.x + c * object.y, object.z};
}

// The point of the table's vertical line (0, y) (in the laser plane, which
// holds the axis) that image row v sees, and its pixel's column: the row's
// plane through the camera centre met with the line, without distortion.
bool pixelOnLine(const CameraPlacement& p, double y, double v, double* u, Vec3* table) {
  const PinholeCamera& c = p.scanner.camera;
  const Vec3 a = cameraFromTable(p.table, {0, y, 0}), b = p.table.zAxis;
  const double k = (v - c.cy) / c.fy;
  const double z = (k * a.z - a.y) / (b.y - k * b.z);
  *table = {0, y, z};
  double row = 0;
  return pixelFromCamera(c, cameraFromTable(p.table, *table), u, &row) && std::fabs(row - v) < 1e-6;
}

TEST(CameraPlacement, PlacesTheObjectPointInTheProgramsCoordinates) {
  // An object point in front of the axis, seen at frame i of 40: fed through
  // at its pixel, it comes back as (x, -y, -z) of itself, x mirrored for a
  // counter-clockwise table; its edges lie half an examined row above and
  // below on the wall of the laser plane.
  struct Case {
    bool clockwise;
    int frame, pointSkip;
  } cases[] = {{true, 0, 1}, {true, 7, 1}, {false, 7, 1}, {false, 31, 3}, {true, 25, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.clockwise) + " frame " + std::to_string(c.frame));
    const CameraPlacement p = placementOf(c.clockwise, c.pointSkip);
    const int row = 90 / c.pointSkip;
    double u = 0;
    Vec3 table;
    ASSERT_TRUE(pixelOnLine(p, -0.04, row * c.pointSkip, &u, &table));
    // The object point whose table point that is at this frame.
    const double turn = 2 * kPi * c.frame / 40 * (p.table.counterClockwise ? -1 : 1);
    const Vec3 object = {std::cos(turn) * table.x - std::sin(turn) * table.y,
                         std::sin(turn) * table.x + std::cos(turn) * table.y, table.z};
    const Vec3 back = tableFromObject(p, object, c.frame, 40);
    ASSERT_NEAR(norm(back - table), 0, 1e-12);

    RowSample s;
    RowEdges e;
    placeByCamera(p, u, row, c.frame, 40, &s, &e);
    ASSERT_TRUE(s.lit);
    const double mirror = c.clockwise ? 1 : -1;
    EXPECT_NEAR(s.x, mirror * object.x, 1e-7);
    EXPECT_NEAR(s.y, -object.y, 1e-7);
    EXPECT_NEAR(s.z, -object.z, 1e-7);
    const Vec3 recovered = objectFromProgram(p, {s.x, s.y, s.z});
    EXPECT_NEAR(norm(recovered - object), 0, 1e-7);
    // Higher up the picture is higher on the wall: z (growing down) smaller.
    Vec3 above, below;
    double uAbove = 0, uBelow = 0;
    ASSERT_TRUE(pixelOnLine(p, -0.04, row * c.pointSkip - c.pointSkip / 2.0, &uAbove, &above));
    ASSERT_TRUE(pixelOnLine(p, -0.04, row * c.pointSkip + c.pointSkip / 2.0, &uBelow, &below));
    EXPECT_NEAR(e.above, -above.z, 1e-7);
    EXPECT_NEAR(e.below, -below.z, 1e-7);
    EXPECT_LT(e.above, s.z);
    EXPECT_GT(e.below, s.z);
  }
}

TEST(CameraPlacement, AWallsEndRowLiesOnTheWallsLine) {
  // The end row's own centre is pulled off the wall by the light beyond the
  // edge; the sample is placed at the wall's column in the row instead, on
  // either side, and its edge on that side where the cover puts it.
  const CameraPlacement p = placementOf(true);
  const int row = 90;
  double onWall = 0;
  Vec3 table;
  ASSERT_TRUE(pixelOnLine(p, -0.04, row, &onWall, &table));
  for (const bool above : {true, false}) {
    SCOPED_TRACE(above ? "above" : "below");
    EdgeBeside edge;
    edge.found = true;
    edge.rows = 0.25;
    edge.column = onWall;
    edge.rowColumn = onWall;
    RowCover cover;
    (above ? cover.above : cover.below) = edge;
    RowSample s;
    RowEdges e;
    placeByCamera(p, onWall + 3, row, 0, 40, &s, &e, cover);
    ASSERT_TRUE(s.lit);
    EXPECT_NEAR(s.x, table.x, 1e-7);
    EXPECT_NEAR(s.y, -table.y, 1e-7);
    EXPECT_NEAR(s.z, -table.z, 1e-7);
    double u = 0;
    Vec3 atEdge;
    ASSERT_TRUE(pixelOnLine(p, -0.04, row + (above ? -0.25 : 0.25), &u, &atEdge));
    EXPECT_NEAR(above ? e.above : e.below, -atEdge.z, 1e-6);
  }
}

TEST(CameraPlacement, ARayTheModelDropsIsUnlit) {
  // Right of the picture by more than the focal length the rays meet the
  // laser plane behind the camera.
  const CameraPlacement p = placementOf(true);
  RowSample s;
  s.lit = true;
  s.x = s.y = s.z = 1;
  s.red = 9;
  RowEdges e{1, 1};
  placeByCamera(p, p.scanner.camera.cx + 2 * p.scanner.camera.fx, 100, 3, 40, &s, &e);
  EXPECT_FALSE(s.lit);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 0);
  EXPECT_EQ(s.z, 0);
  EXPECT_EQ(s.red, 9) << "the colour is left as it was";
  EXPECT_EQ(e.above, 0);
  EXPECT_EQ(e.below, 0);
}

TEST(CameraPlacement, LengthsOfAPixelAtTheAxis) {
  // At the axis, kDistance ahead, a pixel is kDistance / f across the
  // picture; along the laser line, 45 degrees off the line of sight, sqrt 2
  // times that. A row covers kDistance / f of height per image row.
  for (int skip : {1, 3}) {
    const CameraPlacement p = placementOf(true, skip);
    EXPECT_NEAR(cameraColumnLength(p), std::sqrt(2.0) * kDistance / 343, 1e-8);
    EXPECT_NEAR(cameraRowLength(p), skip * kDistance / 343, 1e-9);
  }
  // A laser plane square to the axis fixes no table frame.
  ScannerCamera flat = rig(true);
  flat.laser.normal = {0, 1, 0};
  CameraPlacement p;
  EXPECT_FALSE(makeCameraPlacement(flat, 1, "flat.yml", &p));
}

TEST(CameraPlacement, MirroringKeepsTheFacesOutward) {
  TriangleMesh mesh;
  for (const Vec3& v : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
    MeshVertex m;
    m.x = v.x + 2;
    m.y = v.y;
    m.z = v.z;
    m.nx = 0.6f;
    m.ny = 0.8f;
    mesh.vertices.push_back(m);
  }
  mesh.faces = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  const auto volume = [](const TriangleMesh& m) {
    double sum = 0;
    for (const auto& f : m.faces) {
      const MeshVertex &a = m.vertices[f[0]], &b = m.vertices[f[1]], &c = m.vertices[f[2]];
      sum += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) +
             a.z * (b.x * c.y - b.y * c.x);
    }
    return sum / 6;
  };
  const double before = volume(mesh);
  ASSERT_GT(before, 0);
  mirrorMeshX(&mesh);
  EXPECT_NEAR(volume(mesh), before, 1e-12);
  EXPECT_EQ(mesh.vertices[1].x, -3);
  EXPECT_EQ(mesh.vertices[1].nx, -0.6f);
  EXPECT_EQ(mesh.vertices[1].ny, 0.8f);
}

// A cylinder of radius kRadius standing off the axis at (kCentreX,
// kCentreY) in the object frame, from z = kBottom up to kTop, scanned in
// `frames` frames of the rig's examined rows: each row that sees the
// cylinder is lit at its stripe's column and placed by the camera model.
constexpr double kRadius = 0.03, kCentreX = 0.012, kCentreY = -0.007;
constexpr double kBottom = -0.04, kTop = 0.035;

ScanSamples offAxisCylinder(const CameraPlacement& p, int frames) {
  ScanSamples scan;
  scan.frames = frames;
  scan.rows = p.scanner.camera.height / p.pointSkip;
  scan.columnLength = cameraColumnLength(p);
  scan.rowLength = cameraRowLength(p);
  scan.samples.resize(static_cast<size_t>(frames) * static_cast<size_t>(scan.rows));
  scan.edges.resize(scan.samples.size());
  for (int f = 0; f < frames; ++f) {
    // The cylinder's centre in the table frame, and where it crosses the
    // laser plane (x = 0) on the camera's side (y towards the camera is
    // negative).
    const Vec3 centre = tableFromObject(p, {kCentreX, kCentreY, 0}, f, frames);
    const double y = centre.y - std::sqrt(kRadius * kRadius - centre.x * centre.x);
    for (int r = 0; r < scan.rows; ++r) {
      double u = 0;
      Vec3 table;
      if (!pixelOnLine(p, y, r * p.pointSkip, &u, &table)) continue;
      if (table.z < kBottom || table.z > kTop) continue;
      const size_t i = scan.indexOf(f, r);
      placeByCamera(p, u, r, f, frames, &scan.samples[i], &scan.edges[i]);
      scan.samples[i].red = 200;
    }
  }
  return scan;
}

TEST(CameraPlacement, MeshOfAnOffAxisCylinderIsTheTrueObjectForBothTurns) {
  const ScanSettings single = settingsFrom({"50", "0.3", "45", "1", "1", "1", "1", "0"});
  const ScanSettings windows = settingsFrom({"50", "0.3", "45", "2", "2", "1", "2", "0"});
  struct Case {
    bool clockwise;
    const ScanSettings* settings;
  } cases[] = {{true, &single}, {false, &single}, {true, &windows}, {false, &windows}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clockwise ? "clockwise" : "counter-clockwise") + ", windows " +
                 std::to_string(c.settings->HORIZ_AVG));
    const CameraPlacement p = placementOf(c.clockwise, c.settings->POINT_SKIP);
    const ScanSamples scan = offAxisCylinder(p, 72);
    TriangleMesh mesh;
    MeshReport report;
    std::string error;
    ASSERT_TRUE(meshFromSamples(scan, *c.settings, &mesh, &report, &error)) << error;
    if (p.table.counterClockwise) mirrorMeshX(&mesh);
    // The mesh stands on z = 0 (its lowest grid point), so the true surface
    // is the cylinder lifted by -kBottom: every wall vertex at kRadius from
    // its centre, none at the mirrored centre's.
    double sum = 0, lowest = 1, highest = -1;
    size_t wall = 0;
    for (const MeshVertex& v : mesh.vertices) {
      lowest = std::min(lowest, v.z);
      highest = std::max(highest, v.z);
      const double radial = std::hypot(v.x - kCentreX, v.y - kCentreY);
      if (!v.windowPoint) continue;
      sum += (radial - kRadius) * (radial - kRadius);
      ++wall;
    }
    ASSERT_GT(wall, 500u);
    EXPECT_LT(std::sqrt(sum / wall), 2e-5) << "RMS off the true wall";
    EXPECT_NEAR(lowest, 0, 1e-9);
    // The ends lie within an examined row of the true ones.
    EXPECT_NEAR(highest, kTop - kBottom, scan.rowLength);
    double mirrored = 0;
    for (const MeshVertex& v : mesh.vertices) {
      mirrored =
          std::max(mirrored, std::fabs(std::hypot(v.x + kCentreX, v.y - kCentreY) - kRadius));
    }
    EXPECT_GT(mirrored, 0.01) << "the mesh is the object's mirror image";
  }
}

TEST(CameraEdges, EachEndTakesItsNeighboursMedianEdge) {
  // A cylinder's wall lit from row 2 to row 9 of every frame, with the
  // camera's edge heights: each column's own scatters by 0.3 of a row (0,
  // +0.3, -0.3 round the turn), one foot is off by 1.5 rows (a corner's end
  // rows), and one column's wall ends four rows short (a gap, not the
  // edge). The ends of the true edge take their neighbours' median, the
  // true height; the short one keeps its own.
  const int frames = 40, rows = 12, shortColumn = 21, offColumn = 6;
  const double step = 0.001, radius = 0.05, top = 1.5 * step, foot = 9.5 * step;
  const double pattern[3] = {0, 0.3, -0.3};
  ScanSamples scan;
  scan.frames = frames;
  scan.rows = rows;
  scan.rowLength = step;
  scan.samples.resize(static_cast<size_t>(frames * rows));
  scan.edges.resize(scan.samples.size());
  for (int f = 0; f < frames; ++f) {
    const double turn = 2 * kPi * f / frames, scatter = pattern[f % 3] * step;
    const int first = f == shortColumn ? 6 : 2;
    for (int r = first; r <= 9; ++r) {
      RowSample& s = scan.samples[scan.indexOf(f, r)];
      s.lit = true;
      s.x = static_cast<float>(radius * std::sin(turn));
      s.y = static_cast<float>(radius * std::cos(turn));
      s.z = static_cast<float>(r * step);
      RowEdges& e = scan.edges[scan.indexOf(f, r)];
      e.above = static_cast<float>(r == 2 ? top + scatter : (r - 0.5) * step);
      e.below = static_cast<float>(r == 9 ? foot + scatter + (f == offColumn ? 1.5 * step : 0)
                                          : (r + 0.5) * step);
    }
  }
  const ScanSettings settings = settingsFrom({"50", "0.3", "45", "1", "1", "1", "1", "0"});
  PointGrid grid = makePointGrid(scan, settings);
  moveEndsToEdges(scan, settings, &grid);
  for (int g = 0; g < frames; ++g) {
    SCOPED_TRACE("column " + std::to_string(g));
    const double ownTop = g == shortColumn ? 5.5 * step : top;
    EXPECT_NEAR(grid.at(g, g == shortColumn ? 6 : 2).z, ownTop, 1e-6);
    EXPECT_NEAR(grid.at(g, 9).z, foot, 1e-6);
  }
}

}  // namespace
