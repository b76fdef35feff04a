#include "aids/synth/scan_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "profile/laser_profile.h"
#include "tests/test_support.h"

namespace {

const std::vector<std::vector<std::string>> kSettings = {
    {"50", "0.3", "45", "2", "2", "1", "1", "0"},   // the defaults
    {"50", "0.3", "45", "1", "1", "3", "2", "90"},  // camera turned, rows skipped
    {"60", "0.25", "30", "3", "3", "1", "1", "0"},  // another scanner
};

}  // namespace

// A perfect detector gets the object back only if the synthesiser's model is
// the program's: the program's own extraction, on a picture with one lit
// pixel per row, must put every point where the model says that column,
// frame and row lie.
TEST(ScanModel, IsTheProgramsOwnGeometry) {
  for (const auto& settings : kSettings) {
    const ScanSettings s = settingsFrom(settings);
    const int width = 64, height = 20, frames = 7;
    const ScanGeometry g = scanGeometry(s, width, height, frames);
    MemoryImage laser(width, height), color(width, height, 10, 20, 30);
    for (int y = 0; y < height; ++y) laser.setPixel((y * 13 + 5) % width, y, 250, 60, 60);
    for (int frame = 0; frame < frames; ++frame) {
      const std::vector<ProfilePoint> profile =
          processRawFrame("l", "c", frame, frames, s,
                          memoryPictures({{"l", &laser}, {"c", &color}}))
              .points;
      const int rows = static_cast<int>(profile.size());
      ASSERT_EQ(rows, height / s.POINT_SKIP);
      const double thetaRad = frameAngleRad(frame, frames);
      for (int r = 0; r < rows; ++r) {
        const int imageRow = r * s.POINT_SKIP;
        const double rho = columnRho(g, (imageRow * 13 + 5) % width);
        const ProfilePoint& p = profile[static_cast<size_t>(r)];
        const std::string where = settings[7] + "/" + settings[0] + " frame " +
                                  std::to_string(frame) + " row " + std::to_string(r);
        // Single precision on the program's way: the camera angle's rounding
        // grows with the distance near the picture's edge.
        const double tolerance = 1e-7 + 2e-6 * std::fabs(rho);
        EXPECT_NEAR(p.x, rho * std::sin(thetaRad), tolerance) << where;
        EXPECT_NEAR(p.y, rho * std::cos(thetaRad), tolerance) << where;
        EXPECT_NEAR(p.z, rowHeight(g, imageRow), 1e-7) << where;
      }
    }
  }
}

TEST(ScanModel, ColumnsAndDistancesInvertEachOther) {
  for (const auto& settings : kSettings) {
    const ScanGeometry g = scanGeometry(settingsFrom(settings), 640, 480, 200);
    for (double column = 0; column <= 639; column += 12.7) {
      EXPECT_NEAR(rhoColumn(g, columnRho(g, column)), column, 1e-9) << settings[0];
    }
    // Left of the centre is in front of the axis, the centre on it.
    EXPECT_GT(columnRho(g, 100), 0);
    EXPECT_NEAR(columnRho(g, 320), 0, 1e-15);
    EXPECT_LT(columnRho(g, 500), 0);
  }
}

// The laser comes in from the camera's side: it lights the near face of the
// object, which the camera sees, and the stripe lands on that face's column.
TEST(ScanModel, StripeLightsTheNearSideAndHitsTheWallBeyond) {
  const ScanGeometry g = scanGeometry(defaultScanSettings(), 640, 480, 200);
  Shape cylinder;
  cylinder.kind = ShapeKind::kCylinder;
  cylinder.radius = 0.05;
  cylinder.height = 0.1;
  cylinder.zCentre = rowHeight(g, 240);
  const StripeSample lit = stripeSample(cylinder, g, 0, 17, 240);
  EXPECT_EQ(lit.target, LaserTarget::kObject);
  EXPECT_TRUE(lit.seen);
  EXPECT_NEAR(lit.rho, 0.05, 1e-12);
  EXPECT_NEAR(columnRho(g, lit.column), 0.05, 1e-12);

  const StripeSample above = stripeSample(cylinder, g, 0, 17, 10);
  EXPECT_EQ(above.target, LaserTarget::kNothing);
  EXPECT_FALSE(above.seen);
  const StripeSample wall = stripeSample(cylinder, g, 0.1, 17, 10);
  EXPECT_EQ(wall.target, LaserTarget::kWall);
  EXPECT_TRUE(wall.seen);
  EXPECT_NEAR(wall.rho, -0.1 / std::cos(45 * 0.01745328), 1e-6);
  // Behind the object the wall is in its shadow, and the camera cannot see
  // the far side that the object hides.
  EXPECT_EQ(stripeSample(cylinder, g, 0.1, 17, 240).target, LaserTarget::kObject);
}
