/*
 * Checks the synthetic shapes' geometry through two independent routes: points where horizontal
 * rays strike a shape, and the signed distance of a point from its surface, negative inside. The
 * first test feeds ray hits into surfaceDistance, so an error in either function shows as a
 * disagreement. The others pin rays that must miss and distances worked out by hand. Lengths are
 * in metres and z grows downwards, so a shape's top has the smaller z.
 */
#include "aids/synth/shapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Both ray tests loop over this list; a kind left out of it gets no ray checks.
const ShapeKind kKinds[] = {ShapeKind::kCylinder, ShapeKind::kVase, ShapeKind::kSphere,
                            ShapeKind::kBox};

}  // namespace

// The accuracy check measures the cloud with surfaceDistance, the pictures
// are made with intersectHorizontalRay: both must describe one surface.
TEST(Shapes, RayHitsLieOnTheSurfaceWithOutwardNormals) {
  for (const ShapeKind kind : kKinds) {
    const Shape shape = makeShape(kind, 0.1);
    int hits = 0;
    // Starts a millimetre below the top so that the first row meets the side and not the edge
    // itself.
    for (double z = shapeTop(shape) + 0.001; z < shapeBottom(shape); z += 0.013) {
      for (int bearing = 0; bearing < 12; ++bearing) {
        const double a = bearing * kPi / 6;
        const double ox = 0.3 * std::sin(a), oy = 0.3 * std::cos(a);
        // The target lies on the line through the axis at right angles to the bearing. At bearing
        // 0 the ray starts at (0, 0.3), and aim 0.05 sends it towards (0.05, 0).
        for (double aim = -0.08; aim <= 0.08; aim += 0.01) {
          // Towards a point `aim` to the side of the axis.
          const double tx = aim * std::cos(a) - ox, ty = -aim * std::sin(a) - oy;
          const double length = std::hypot(tx, ty);
          // Unit length makes hit.t a distance in metres, and the 1e-4 step back along the ray a
          // tenth of a millimetre.
          const double dx = tx / length, dy = ty / length;
          RayHit hit;
          // Wide aims may pass the shape, so a miss is no failure here; the count after the loops
          // guards against too many.
          if (!intersectHorizontalRay(shape, ox, oy, z, dx, dy, &hit)) continue;
          ++hits;
          const double px = ox + hit.t * dx, py = oy + hit.t * dy;
          const std::string where = std::string(shapeName(kind)) + " z " + std::to_string(z) +
                                    " bearing " + std::to_string(bearing) + " aim " +
                                    std::to_string(aim);
          EXPECT_NEAR(surfaceDistance(shape, px, py, z), 0, 1e-6) << where;
          // A step back towards the start must be outside, which shows that the hit is where the
          // ray enters: stepping back from the far side would land inside.
          EXPECT_GT(surfaceDistance(shape, px - 1e-4 * dx, py - 1e-4 * dy, z), 0) << where;
          EXPECT_NEAR(hit.normalX * hit.normalX + hit.normalY * hit.normalY, 1, 1e-12) << where;
          // Unit length alone would accept a normal pointing inwards; a negative dot product means
          // that it faces the incoming ray.
          EXPECT_LT(hit.normalX * dx + hit.normalY * dy, 0) << where;
          EXPECT_GT(surfaceDistance(shape, px + 1e-4 * hit.normalX, py + 1e-4 * hit.normalY, z), 0)
              << where;
        }
      }
    }
    // Without this, an intersection that always missed would pass, since every check above is
    // skipped on a miss.
    EXPECT_GT(hits, 200) << shapeName(kind);
  }
}

TEST(Shapes, RaysAboveBelowOrAwayMiss) {
  for (const ShapeKind kind : kKinds) {
    const Shape shape = makeShape(kind, 0.1);
    RayHit hit;
    EXPECT_FALSE(intersectHorizontalRay(shape, 0, 0.3, shapeTop(shape) - 1e-4, 0, -1, &hit));
    EXPECT_FALSE(intersectHorizontalRay(shape, 0, 0.3, shapeBottom(shape) + 1e-4, 0, -1, &hit));
    EXPECT_FALSE(intersectHorizontalRay(shape, 0, 0.3, shape.zCentre, 0, 1, &hit));
    // Same start and height as the ray before, direction reversed: the hit shows that the miss
    // came from pointing away.
    EXPECT_TRUE(intersectHorizontalRay(shape, 0, 0.3, shape.zCentre, 0, -1, &hit));
  }
}

TEST(Shapes, DistancesToKnownPoints) {
  const Shape cylinder = makeShape(ShapeKind::kCylinder, 0.1);
  const Shape sphere = makeShape(ShapeKind::kSphere, 0.1);
  const Shape box = makeShape(ShapeKind::kBox, 0.1);
  const Shape vase = makeShape(ShapeKind::kVase, 0.1);
  const BoxFrame frame = boxFrame(box);
  // A box of its own size, standing at (0.05, -0.02), turned a quarter turn:
  // its width along y.
  Shape placed = makeShape(ShapeKind::kBox, 0.1);
  // Half sizes are then 0.02 in height, 0.04 along y and 0.015 along x. The centre's expected
  // distance is -0.015 because the nearest face counts.
  placed.height = 0.04;
  placed.box = {true, 0.08, 0.03, true, 0.05, -0.02, true, 90};
  struct Case {
    const char* what;
    // A reference, so the shapes must outlive the table.
    const Shape& shape;
    // Off an edge the distance is the straight line to it: the rim case is 0.003 out from radius
    // 0.06 and 0.004 below the bottom, giving 0.005.
    double x, y, z, distance;
  } cases[] = {
      {"beside the cylinder", cylinder, 0.07, 0, 0.1, 0.01},
      {"above the cylinder's top", cylinder, 0.01, 0.02, 0.1 - 0.085 - 0.02, 0.02},
      {"off the cylinder's rim", cylinder, 0.063, 0, 0.1 + 0.085 + 0.004, 0.005},
      {"inside the cylinder", cylinder, 0, 0.05, 0.1, -0.01},
      {"sphere's centre", sphere, 0, 0, 0.1, -0.06},
      {"below the sphere", sphere, 0, 0, 0.1 + 0.07, 0.01},
      {"box's centre", box, frame.centreX, frame.centreY, 0.1, -frame.halfY},
      // The box is off the axis: the same point turned half a turn is outside.
      {"box's centre turned half a turn", box, -frame.centreX, -frame.centreY, 0.1,
       std::hypot(2 * frame.centreX, 2 * frame.centreY) - frame.halfX},
      {"placed box's centre", placed, 0.05, -0.02, 0.1, -0.015},
      {"beyond the placed box's width", placed, 0.05, -0.02 + 0.04 + 0.01, 0.1, 0.01},
      {"beyond the placed box's depth", placed, 0.05 - 0.015 - 0.02, -0.02, 0.1, 0.02},
      {"above the placed box", placed, 0.05, -0.02, 0.1 - 0.02 - 0.005, 0.005},
      {"on the vase's axis, above it", vase, 0, 0, 0.1 - 0.085 - 0.01, 0.01},
      {"off the vase's side at mid height", vase, vaseRadius(vase, 0.1), 0, 0.1, 0},
  };
  for (const Case& c : cases) {
    // The half-turn case lies on the box's long axis only approximately: a
    // millimetre's slack there, none elsewhere.
    const double tolerance = std::string(c.what).find("turned") != std::string::npos ? 1e-3 : 1e-6;
    // The tolerance depends on the word "turned" in the label, so rewording a case can change how
    // strictly it is checked.
    EXPECT_NEAR(surfaceDistance(c.shape, c.x, c.y, c.z), c.distance, tolerance) << c.what;
  }
  // The table allows that point a millimetre either way; this pins its sign, outside the box.
  EXPECT_GT(surfaceDistance(box, -frame.centreX, -frame.centreY, 0.1), 0);
  // The placed box's farthest corner from the axis.
  EXPECT_NEAR(boxReach(boxFrame(placed)), std::hypot(0.05 + 0.015, -0.02 - 0.04), 1e-12);
}
