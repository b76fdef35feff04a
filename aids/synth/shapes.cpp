/*
 * Models four solids on a vertical axis: what a horizontal ray hits, and how far a point lies from
 * the surface. A ray query goes in two steps: crossSection cuts the solid at one height into a
 * circle or a turned rectangle, and intersectCrossSection finds where the ray enters that cut.
 * surfaceDistance takes its own route but shares vaseRadius, boxFrame and the top and bottom
 * heights, so both describe the same solid. Heights grow downwards, so the top has the smaller z.
 * Nothing is cached or kept between calls.
 */
#include "aids/synth/shapes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Segments of the vase's side in its distance function: their sag between the
// profile's samples is far below a thousandth of a pixel.
constexpr int kVaseSegments = 1024;

// Distance from (px, py) to the segment (ax, ay)-(bx, by).
double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double ex = bx - ax, ey = by - ay;
  const double length2 = ex * ex + ey * ey;
  // A segment of no length leaves s at 0, so the distance is to its single point rather than a
  // division by zero.
  double s = length2 > 0 ? ((px - ax) * ex + (py - ay) * ey) / length2 : 0;
  s = std::min(1.0, std::max(0.0, s));
  return std::hypot(px - (ax + s * ex), py - (ay + s * ey));
}

// Signed distance to an axis-aligned box about the origin, from the point's
// distances beyond each half size (|p| - half, per axis); -INFINITY for an
// axis the box does not have makes it a rectangle.
double boxDistance(double qx, double qy, double qz) {
  const double outside = std::sqrt(std::pow(std::max(qx, 0.0), 2) + std::pow(std::max(qy, 0.0), 2) +
                                   std::pow(std::max(qz, 0.0), 2));
  // Inside, the first term is 0 and the largest of the negative values counts, the one for the
  // nearest face: -2 and -5 give -2. Outside, the second term is 0.
  return outside + std::min(std::max(qx, std::max(qy, qz)), 0.0);
}

// Radius of the object's horizontal cross-section at height z, for the shapes
// that are round about the axis; negative where the height misses the object.
double crossSectionRadius(const Shape& shape, double z) {
  if (z < shapeTop(shape) || z > shapeBottom(shape)) return -1;
  switch (shape.kind) {
    case ShapeKind::kCylinder:
      return shape.radius;
    case ShapeKind::kVase:
      return vaseRadius(shape, z);
    case ShapeKind::kSphere: {
      const double dz = z - shape.zCentre;
      // Rounding at the poles can push the difference just below 0; the clamp keeps the root from
      // becoming NaN.
      return std::sqrt(std::max(0.0, shape.radius * shape.radius - dz * dz));
    }
    case ShapeKind::kBox:
      break;
  }
  return -1;
}

// Into the box's own frame: shifted to its centre, turned back by its turn.
void toBoxFrame(const BoxFrame& box, double cosTurn, double sinTurn, double x, double y, double* bx,
                double* by) {
  const double dx = x - box.centreX, dy = y - box.centreY;
  *bx = dx * cosTurn + dy * sinTurn;
  *by = -dx * sinTurn + dy * cosTurn;
}

// Clips the ray, in the box's frame, against the pair of parallel sides of each axis. The ray is
// inside the rectangle from the latest entry to the earliest exit, and the axis with the latest
// entry tells which face was hit.
bool intersectBox(const CrossSection& section, double ox, double oy, double dx, double dy,
                  RayHit* hit) {
  const BoxFrame& box = section.box;
  const double c = section.cosTurn, s = section.sinTurn;
  double bx, by;
  toBoxFrame(box, c, s, ox, oy, &bx, &by);
  const double ddx = dx * c + dy * s, ddy = -dx * s + dy * c;
  double enter = -INFINITY, exit = INFINITY;
  int axis = -1;
  const double origin[2] = {bx, by}, dir[2] = {ddx, ddy}, half[2] = {box.halfX, box.halfY};
  for (int a = 0; a < 2; ++a) {
    // A ray parallel to these sides never crosses them: it misses if it starts outside them,
    // otherwise they set no limit.
    if (dir[a] == 0) {
      if (std::fabs(origin[a]) > half[a]) return false;
      continue;
    }
    double t0 = (-half[a] - origin[a]) / dir[a], t1 = (half[a] - origin[a]) / dir[a];
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) {
      enter = t0;
      axis = a;
    }
    exit = std::min(exit, t1);
  }
  // An entry at or behind the origin counts as a miss, so a ray that starts inside the box hits
  // nothing.
  if (axis < 0 || enter > exit || enter <= 0) return false;
  // The face's normal points against the ray, in the box frame, turned back.
  const double nbx = axis == 0 ? (ddx > 0 ? -1.0 : 1.0) : 0.0;
  const double nby = axis == 1 ? (ddy > 0 ? -1.0 : 1.0) : 0.0;
  hit->t = enter;
  hit->normalX = nbx * c - nby * s;
  hit->normalY = nbx * s + nby * c;
  return true;
}

}  // namespace

bool parseShapeKind(const std::string& name, ShapeKind* kind) {
  // A new kind has to be listed here as well as in shapeName, or its name is not recognised. On
  // failure *kind is left as it was.
  const ShapeKind kinds[] = {ShapeKind::kCylinder, ShapeKind::kVase, ShapeKind::kSphere,
                             ShapeKind::kBox};
  for (const ShapeKind k : kinds) {
    if (name == shapeName(k)) {
      *kind = k;
      return true;
    }
  }
  return false;
}

const char* shapeName(ShapeKind kind) {
  switch (kind) {
    case ShapeKind::kCylinder:
      return "cylinder";
    case ShapeKind::kVase:
      return "vase";
    case ShapeKind::kSphere:
      return "sphere";
    case ShapeKind::kBox:
      return "box";
  }
  return "?";
}

double shapeTop(const Shape& shape) {
  // The sphere's extent comes from its radius alone; its height field is not used here.
  const double half = shape.kind == ShapeKind::kSphere ? shape.radius : shape.height / 2;
  return shape.zCentre - half;
}

double shapeBottom(const Shape& shape) {
  const double half = shape.kind == ShapeKind::kSphere ? shape.radius : shape.height / 2;
  return shape.zCentre + half;
}

double vaseRadius(const Shape& shape, double z) {
  const double h = std::min(1.0, std::max(0.0, (z - shapeTop(shape)) / shape.height));
  // The factor stays between 0.5 and 1, so the vase never gets wider than shape.radius. It is
  // about 0.81 at the top (h = 0) and 0.97 at the bottom (h = 1).
  return shape.radius * (0.7 + 0.2 * std::sin(2.5 * kPi * h + 0.6) + 0.1 * h);
}

BoxFrame boxFrame(const Shape& shape) {
  // Without given values the box is off the axis and turned 25 degrees, and its farthest corner
  // lies about 1.22 radii out, beyond shape.radius.
  BoxFrame frame = {0.75 * shape.radius, 0.45 * shape.radius, 0.35 * shape.radius,
                    0.15 * shape.radius, 25.0 * kPi / 180.0};
  const BoxPlacement& given = shape.box;
  if (given.sized) {
    frame.halfX = given.width / 2;
    frame.halfY = given.depth / 2;
  }
  if (given.placed) {
    frame.centreX = given.centreX;
    frame.centreY = given.centreY;
  }
  if (given.turned) frame.turnRad = given.turnDeg * kPi / 180.0;
  return frame;
}

double boxReach(const BoxFrame& box) {
  const double c = std::cos(box.turnRad), s = std::sin(box.turnRad);
  double reach = 0;
  // The point of a rectangle farthest from the axis is always a corner, so the four corners are
  // enough.
  for (const double sx : {-1.0, 1.0}) {
    for (const double sy : {-1.0, 1.0}) {
      const double x = box.centreX + sx * box.halfX * c - sy * box.halfY * s;
      const double y = box.centreY + sx * box.halfX * s + sy * box.halfY * c;
      reach = std::max(reach, std::hypot(x, y));
    }
  }
  return reach;
}

double surfaceDistance(const Shape& shape, double x, double y, double z) {
  const double r = std::hypot(x, y);
  const double dz = z - shape.zCentre;
  switch (shape.kind) {
    case ShapeKind::kCylinder:
      // In the (r, z) half-plane the cylinder is a rectangle, hence no third axis.
      return boxDistance(r - shape.radius, std::fabs(dz) - shape.height / 2, -INFINITY);
    case ShapeKind::kSphere:
      return std::hypot(r, dz) - shape.radius;
    case ShapeKind::kBox: {
      const BoxFrame box = boxFrame(shape);
      double bx, by;
      toBoxFrame(box, std::cos(box.turnRad), std::sin(box.turnRad), x, y, &bx, &by);
      return boxDistance(std::fabs(bx) - box.halfX, std::fabs(by) - box.halfY,
                         std::fabs(dz) - shape.height / 2);
    }
    case ShapeKind::kVase:
      break;
  }
  // The vase: the distance in the (r, z) half-plane to its outline, the top
  // and bottom discs and the sampled side between them.
  const double top = shapeTop(shape), bottom = shapeBottom(shape);
  double best = std::min(segmentDistance(r, z, 0, top, vaseRadius(shape, top), top),
                         segmentDistance(r, z, 0, bottom, vaseRadius(shape, bottom), bottom));
  double previousZ = top, previousR = vaseRadius(shape, top);
  for (int k = 1; k <= kVaseSegments; ++k) {
    const double zk = top + shape.height * k / kVaseSegments;
    const double rk = vaseRadius(shape, zk);
    best = std::min(best, segmentDistance(r, z, previousR, previousZ, rk, zk));
    previousZ = zk;
    previousR = rk;
  }
  // The sign comes from the exact profile, while the size comes from the sampled outline.
  const bool inside = z >= top && z <= bottom && r <= vaseRadius(shape, z);
  return inside ? -best : best;
}

CrossSection crossSection(const Shape& shape, double z) {
  CrossSection section = {};
  section.isBox = shape.kind == ShapeKind::kBox;
  if (section.isBox) {
    section.present = z >= shapeTop(shape) && z <= shapeBottom(shape);
    section.box = boxFrame(shape);
    section.cosTurn = std::cos(section.box.turnRad);
    section.sinTurn = std::sin(section.box.turnRad);
  } else {
    section.radius = crossSectionRadius(shape, z);
    // A radius of 0, at a sphere's pole, still counts as present; only the -1 of a miss does not.
    section.present = section.radius >= 0;
  }
  return section;
}

bool intersectCrossSection(const CrossSection& section, double originX, double originY, double dirX,
                           double dirY, RayHit* hit) {
  if (!section.present) return false;
  if (section.isBox) return intersectBox(section, originX, originY, dirX, dirY, hit);
  // |origin + t dir| = radius, entering from outside.
  const double radius = section.radius;
  // Needs a direction of unit length, since the quadratic's leading term is taken as 1. From (10,
  // 0) along (-1, 0) at radius 3: b = -10, c = 91, the discriminant is 9 and t = 10 - 3 = 7.
  const double b = originX * dirX + originY * dirY;
  const double c = originX * originX + originY * originY - radius * radius;
  const double discriminant = b * b - c;
  if (discriminant < 0) return false;
  const double t = -b - std::sqrt(discriminant);
  // Only the nearer crossing is tried, so an origin inside the circle, or a circle behind it,
  // gives no hit.
  if (t <= 0) return false;
  const double px = originX + t * dirX, py = originY + t * dirY;
  const double length = std::hypot(px, py);
  hit->t = t;
  hit->normalX = length > 0 ? px / length : 0;
  hit->normalY = length > 0 ? py / length : 0;
  return true;
}

bool intersectHorizontalRay(const Shape& shape, double originX, double originY, double z,
                            double dirX, double dirY, RayHit* hit) {
  // The section is built anew on each call; for many rays at one height, build it once and call
  // intersectCrossSection, as renderFrame does for a row.
  return intersectCrossSection(crossSection(shape, z), originX, originY, dirX, dirY, hit);
}
