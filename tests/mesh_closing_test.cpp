// Closing the grid's surface: a tube open at both ends, with gaps and a
// stray piece, becomes one closed, outward-facing solid with every vertex's
// colour and a unit normal; what cannot be meshed is refused with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "mesh/scan_mesh.h"
#include "mesh/watertight.h"
#include "tests/mesh_fixtures.h"
#include "tests/test_support.h"

namespace {

// Closed and 2-manifold: every edge on exactly two faces, once in each
// direction.
void expectClosed(const TriangleMesh& mesh) {
  std::map<std::pair<uint32_t, uint32_t>, int> directed;
  for (const auto& f : mesh.faces) {
    for (int i = 0; i < 3; ++i) ++directed[{f[i], f[(i + 1) % 3]}];
  }
  for (const auto& entry : directed) {
    ASSERT_EQ(entry.second, 1) << "edge " << entry.first.first << "-" << entry.first.second;
    ASSERT_EQ(directed.count({entry.first.second, entry.first.first}), 1u)
        << "border edge " << entry.first.first << "-" << entry.first.second;
  }
  EXPECT_EQ(static_cast<long long>(mesh.vertices.size()) -
                static_cast<long long>(directed.size() / 2) +
                static_cast<long long>(mesh.faces.size()),
            2)
      << "Euler characteristic of a sphere";
}

// The enclosed volume: positive when the faces point outwards.
double volume(const TriangleMesh& mesh) {
  double sum = 0;
  for (const auto& f : mesh.faces) {
    const MeshVertex &a = mesh.vertices[f[0]], &b = mesh.vertices[f[1]], &c = mesh.vertices[f[2]];
    sum += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) +
           a.z * (b.x * c.y - b.y * c.x);
  }
  return sum / 6;
}

const ScanSettings kSingle = settingsFrom({"50", "0.3", "45", "1", "1", "1", "1", "0"});

TEST(MeshFromSamples, TubeBecomesClosedUprightSolid) {
  // With gaps of a few points and a stray point off the surface, as a scan
  // has them.
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> unlit;
    bool stray;
  } cases[] = {{"whole", {}, false},
               {"gaps", {{3, 4}, {3, 5}, {4, 5}, {20, 10}, {30, 2}}, false},
               {"stray point", {}, true}};
  const int frames = 36, rows = 16;
  for (const Case& c : cases) {
    ScanSamples scan = cylinderScan(frames, rows);
    for (const auto& fr : c.unlit) {
      scan.samples[static_cast<size_t>(fr.first * rows + fr.second)].lit = false;
    }
    if (c.stray) scan.samples[static_cast<size_t>(7 * rows + 8)].x *= 2;
    TriangleMesh mesh;
    MeshReport report;
    std::string error;
    ASSERT_TRUE(meshFromSamples(scan, kSingle, &mesh, &report, &error)) << c.what << ": " << error;
    SCOPED_TRACE(c.what);
    expectClosed(mesh);
    // The cylinder's volume, pi r^2 h, less the polygon's shortfall; its
    // walls end half a row beyond the first and the last lit row.
    const double h = rows * 0.001;
    const double polygon = 0.5 * frames * 0.05 * 0.05 * std::sin(2 * M_PI / frames);
    EXPECT_NEAR(volume(mesh), polygon * h, polygon * h * 0.02);
    // z up from 0: the program's z grows downwards, so its row 0 is the top.
    double low = 1, high = -1;
    for (const MeshVertex& v : mesh.vertices) {
      low = std::min(low, v.z);
      high = std::max(high, v.z);
      EXPECT_NEAR(std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1, 1e-5);
    }
    EXPECT_EQ(low, 0);
    EXPECT_NEAR(high, h, 1e-6);
    EXPECT_GE(report.closing.filledHoles, 2u);  // the top and the bottom at least
  }
}

TEST(MeshFromSamples, VerticesKeepTheirColoursAndAreNotMirrored) {
  const int frames = 12, rows = 4;
  TriangleMesh mesh;
  MeshReport report;
  std::string error;
  ASSERT_TRUE(meshFromSamples(cylinderScan(frames, rows), kSingle, &mesh, &report, &error))
      << error;
  ASSERT_EQ(mesh.vertices.size(), static_cast<size_t>(frames * rows));
  EXPECT_NEAR(mesh.base, 0.0035, 1e-9);  // the bottom row's 0.003 and half a row
  for (const MeshVertex& v : mesh.vertices) {
    // Frame f at turn 2 pi f / frames: x = r sin, and y turned with z.
    const double turn = std::atan2(v.x, -v.y);
    const int frame =
        static_cast<int>(std::lround((turn < 0 ? turn + 2 * M_PI : turn) * frames / (2 * M_PI))) %
        frames;
    // The program's z is base - z: row r's, r * 0.001 (the top and the
    // bottom row's half a row further out).
    const long nearest = std::lround((mesh.base - v.z) / 0.001);
    const int row = static_cast<int>(std::max(0L, std::min(static_cast<long>(rows - 1), nearest)));
    EXPECT_EQ(v.red, frame * 10);
    EXPECT_EQ(v.green, row * 10);
    EXPECT_EQ(v.blue, 7);
  }
}

TEST(MeshFromSamples, RefusesWhatGivesNoMesh) {
  struct Case {
    const char* what;
    ScanSamples scan;
    ScanSettings settings;
    const char* error;
  };
  ScanSamples dark = cylinderScan(8, 4);
  for (RowSample& s : dark.samples) s.lit = false;
  Case cases[] = {
      {"no row lit", dark, kSingle, "no row of the 8 frames saw the laser"},
      {"two groups", cylinderScan(5, 4), settingsFrom({"50", "0.3", "45", "2", "1", "1", "1", "0"}),
       "5 frames make 2 groups of HORIZ_AVG = 2; a mesh needs at least 3"},
      {"one row", cylinderScan(8, 1), kSingle,
       "no surface: no neighbouring rows and frames saw the laser together"},
  };
  for (const Case& c : cases) {
    TriangleMesh mesh;
    MeshReport report;
    std::string error;
    EXPECT_FALSE(meshFromSamples(c.scan, c.settings, &mesh, &report, &error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

}  // namespace
