#include "aids/synth/pinhole_scene.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Bounds on the vase's ray march and on the refinement of its crossing.
constexpr int kVaseMarchSteps = 4000;
constexpr int kVaseRefineSteps = 100;

// The vase's profile from its table: cubic Hermite pieces through the
// radius and slope at PROFILE_PIECES + 1 heights, within 1e-15 of
// vaseRadius for the tool's shapes (the fourth derivative's bound times
// piece^4 / 384) and a fraction of its cost, which the ray march calls
// most. Heights beyond the ends take the end's radius, as vaseRadius does.
double profileRadius(const PinholeScene& scene, double z, double* slope) {
  const Shape& shape = scene.shape;
  const double u = (z - shapeTop(shape)) / shape.height * PROFILE_PIECES;
  if (!(u > 0) || !(u < PROFILE_PIECES)) {
    *slope = 0;
    return u > 0 ? scene.profile[2 * PROFILE_PIECES] : scene.profile[0];
  }
  const size_t k = static_cast<size_t>(u);
  const double s = u - static_cast<double>(k), piece = shape.height / PROFILE_PIECES;
  const double r0 = scene.profile[2 * k], m0 = scene.profile[2 * k + 1] * piece;
  const double r1 = scene.profile[2 * k + 2], m1 = scene.profile[2 * k + 3] * piece;
  const double s2 = s * s, s3 = s2 * s;
  *slope = ((6 * s2 - 6 * s) * r0 + (3 * s2 - 4 * s + 1) * m0 + (6 * s - 6 * s2) * r1 +
            (3 * s2 - 2 * s) * m1) /
           piece;
  return (2 * s3 - 3 * s2 + 1) * r0 + (s3 - 2 * s2 + s) * m0 + (3 * s2 - 2 * s3) * r1 +
         (s3 - s2) * m1;
}

// A hit in the shape's program coordinates.
struct LocalHit {
  double t;
  Vec3 normal;
};

// Keeps the nearer of a candidate and what was found so far.
void keepNearer(double t, const Vec3& normal, double tMin, double tMax, bool* found,
                LocalHit* hit) {
  if (!(t > tMin && t < tMax)) return;
  if (*found && !(t < hit->t)) return;
  *found = true;
  *hit = {t, normal};
}

// Where the ray crosses the upright infinite cylinder of radius r about the
// z axis: the interval of t inside it. False where it never is.
bool cylinderSpan(const Vec3& o, const Vec3& d, double r, double* enter, double* leave) {
  const double a = d.x * d.x + d.y * d.y;
  const double c = o.x * o.x + o.y * o.y - r * r;
  if (!(a > 0)) {
    *enter = -INFINITY;
    *leave = INFINITY;
    return c <= 0;
  }
  const double b = o.x * d.x + o.y * d.y;
  const double disc = b * b - a * c;
  if (disc < 0) return false;
  const double root = std::sqrt(disc);
  *enter = (-b - root) / a;
  *leave = (-b + root) / a;
  return true;
}

// The interval of t with low <= z <= high.
bool slabSpan(double o, double d, double low, double high, double* enter, double* leave) {
  if (d == 0) {
    *enter = -INFINITY;
    *leave = INFINITY;
    return o >= low && o <= high;
  }
  double t0 = (low - o) / d, t1 = (high - o) / d;
  if (t0 > t1) std::swap(t0, t1);
  *enter = t0;
  *leave = t1;
  return true;
}

// The flat ends of an upright solid at heights top and bottom (top < bottom
// in program coordinates), where they are within the radius given there.
void capHits(const Shape& shape, const Vec3& o, const Vec3& d, double radiusTop,
             double radiusBottom, double tMin, double tMax, bool* found, LocalHit* hit) {
  if (d.z == 0) return;
  const double ends[2] = {shapeTop(shape), shapeBottom(shape)};
  const double radii[2] = {radiusTop, radiusBottom};
  for (int k = 0; k < 2; ++k) {
    const double outward = k == 0 ? -1 : 1;
    if (!(outward * d.z < 0)) continue;  // leaving through it
    const double t = (ends[k] - o.z) / d.z;
    const double x = o.x + t * d.x, y = o.y + t * d.y;
    if (x * x + y * y <= radii[k] * radii[k])
      keepNearer(t, {0, 0, outward}, tMin, tMax, found, hit);
  }
}

bool cylinderHit(const Shape& shape, const Vec3& o, const Vec3& d, double tMin, double tMax,
                 LocalHit* hit) {
  bool found = false;
  double enter, leave;
  if (cylinderSpan(o, d, shape.radius, &enter, &leave) && std::isfinite(enter)) {
    const double z = o.z + enter * d.z;
    if (z >= shapeTop(shape) && z <= shapeBottom(shape)) {
      const double x = o.x + enter * d.x, y = o.y + enter * d.y;
      keepNearer(enter, unit(Vec3{x, y, 0}), tMin, tMax, &found, hit);
    }
  }
  capHits(shape, o, d, shape.radius, shape.radius, tMin, tMax, &found, hit);
  return found;
}

bool sphereHit(const Shape& shape, const Vec3& o, const Vec3& d, double tMin, double tMax,
               LocalHit* hit) {
  const Vec3 rel = o - Vec3{0, 0, shape.zCentre};
  const double b = dot(rel, d);
  const double c = dot(rel, rel) - shape.radius * shape.radius;
  const double disc = b * b - c;
  if (disc < 0) return false;
  const double t = -b - std::sqrt(disc);
  bool found = false;
  keepNearer(t, unit(rel + t * d), tMin, tMax, &found, hit);
  return found;
}

bool boxHit(const Shape& shape, const Vec3& o, const Vec3& d, double tMin, double tMax,
            LocalHit* hit) {
  const BoxFrame box = boxFrame(shape);
  const double c = std::cos(box.turnRad), s = std::sin(box.turnRad);
  // Into the box's own frame: shifted to its centre, turned back by its turn.
  const double ox = o.x - box.centreX, oy = o.y - box.centreY;
  const double origin[3] = {ox * c + oy * s, -ox * s + oy * c, o.z - shape.zCentre};
  const double dir[3] = {d.x * c + d.y * s, -d.x * s + d.y * c, d.z};
  const double half[3] = {box.halfX, box.halfY, shape.height / 2};
  double enter = -INFINITY, leave = INFINITY;
  int axis = -1;
  for (int a = 0; a < 3; ++a) {
    double t0, t1;
    if (!slabSpan(origin[a], dir[a], -half[a], half[a], &t0, &t1)) return false;
    if (t0 > enter) {
      enter = t0;
      axis = a;
    }
    leave = std::min(leave, t1);
  }
  if (axis < 0 || enter > leave) return false;
  double n[3] = {0, 0, 0};
  n[axis] = dir[axis] > 0 ? -1 : 1;
  bool found = false;
  keepNearer(enter, {n[0] * c - n[1] * s, n[0] * s + n[1] * c, n[2]}, tMin, tMax, &found, hit);
  return found;
}

// The vase: how far outside the solid a point is, as the largest of its
// distance beyond the side (radially) and beyond the two ends; negative
// inside. Changes along a unit ray by at most scene.vaseSlope per unit.
double vaseExcess(const PinholeScene& scene, const Vec3& p, int* term) {
  const Shape& shape = scene.shape;
  double slope;
  // sqrt rather than hypot: the march's hot step, and far from overflow.
  const double side = std::sqrt(p.x * p.x + p.y * p.y) - profileRadius(scene, p.z, &slope);
  const double above = shapeTop(shape) - p.z, below = p.z - shapeBottom(shape);
  *term = 0;
  double excess = side;
  if (above > excess) {
    excess = above;
    *term = 1;
  }
  if (below > excess) {
    excess = below;
    *term = 2;
  }
  return excess;
}

Vec3 vaseNormal(const PinholeScene& scene, const Vec3& p, int term) {
  if (term == 1) return {0, 0, -1};
  if (term == 2) return {0, 0, 1};
  double slope;
  profileRadius(scene, p.z, &slope);
  const double r = std::sqrt(p.x * p.x + p.y * p.y);
  if (!(r > 0)) return {0, 0, 1};
  return unit(Vec3{p.x / r, p.y / r, -slope});
}

// The crossing between a (outside, excess fa > 0) and b (inside, fb <= 0)
// by the Illinois variant of false position, bounded.
LocalHit refineCrossing(const PinholeScene& scene, const Vec3& o, const Vec3& d, double a,
                        double fa, double b, double fb) {
  int term = 0, side = 0;
  for (int k = 0; k < kVaseRefineSteps && b - a > 1e-9 * scene.shape.radius; ++k) {
    double m = (a * fb - b * fa) / (fb - fa);
    if (!(m > a && m < b)) m = (a + b) / 2;
    const double fm = vaseExcess(scene, o + m * d, &term);
    if (fm > 0) {
      a = m;
      fa = fm;
      if (side == 1) fb /= 2;
      side = 1;
    } else {
      b = m;
      fb = fm;
      if (side == -1) fa /= 2;
      side = -1;
    }
  }
  const double at = (a + b) / 2;
  const Vec3 p = o + at * d;
  vaseExcess(scene, p, &term);
  return {at, vaseNormal(scene, p, term)};
}

// Near the vase's side, a bracket [*a, *b] that holds the ray's first
// crossing and no other: from the side's excess f > 0 at t, its slope f'
// along the ray and the bound M on its second derivative (1 / rho for the
// horizontal turn plus the profile's curvature), f lies between
// f + f' h -+ M h^2 / 2; where the upper bound reaches 0 before f' can
// rise to 0, f falls through 0 once in the bracket. False where that does
// not hold (a grazing ray, a cap near): the march goes on.
bool sideBracket(const PinholeScene& scene, const Vec3& o, const Vec3& d, double t, double f,
                 double* a, double* b) {
  const Shape& shape = scene.shape;
  const Vec3 p = o + t * d;
  const double rho = std::sqrt(p.x * p.x + p.y * p.y);
  if (!(rho > 0)) return false;
  double profileSlope;
  profileRadius(scene, p.z, &profileSlope);
  const double slope = (p.x * d.x + p.y * d.y) / rho - profileSlope * d.z;
  if (!(slope < 0)) return false;
  // rho stays above half its value within the bracket (checked below).
  const double bend = 1.25 * (2 / rho + scene.vaseCurvature);
  const double disc = slope * slope - 2 * bend * f;
  if (!(disc > 0)) return false;
  const double high = (-slope - std::sqrt(disc)) / bend;
  const double low = (std::sqrt(slope * slope + 2 * bend * f) + slope) / bend;
  if (!(high < -slope / bend) || !(high < rho / 2)) return false;
  // The ends stay clear of the caps, so that the side's crossing is the
  // solid's.
  const double zReach = high + f;
  if (p.z - zReach < shapeTop(shape) || p.z + zReach > shapeBottom(shape)) return false;
  *a = t + low;
  *b = t + high;
  return true;
}

// Marches along the ray by steps that cannot pass the surface (the excess
// over its slope bound, at least a millionth of the radius); near the side
// takes a bracket of the one crossing there, else the march's last step, and
// refines the crossing. All bounded.
bool vaseHit(const PinholeScene& scene, const Vec3& o, const Vec3& d, double tMin, double tMax,
             LocalHit* hit) {
  const Shape& shape = scene.shape;
  double enter, leave, zEnter, zLeave;
  if (!cylinderSpan(o, d, shape.radius, &enter, &leave)) return false;
  if (!slabSpan(o.z, d.z, shapeTop(shape), shapeBottom(shape), &zEnter, &zLeave)) return false;
  const double from = std::max({enter, zEnter, tMin}), to = std::min({leave, zLeave, tMax});
  if (!(from < to)) return false;
  const double minStep = 1e-6 * shape.radius, near = 0.3 * shape.radius;
  int term = 0;
  double t = from, previous = from, previousExcess = 0;
  for (int step = 0; step < kVaseMarchSteps; ++step) {
    const double excess = vaseExcess(scene, o + t * d, &term);
    if (excess <= 0) {
      if (step == 0) {
        if (t <= tMin) return false;  // starting inside: a ray leaving the surface
        *hit = {t, vaseNormal(scene, o + t * d, term)};
        return true;
      }
      *hit = refineCrossing(scene, o, d, previous, previousExcess, t, excess);
      return true;
    }
    double a, b;
    if (term == 0 && excess < near && sideBracket(scene, o, d, t, excess, &a, &b)) {
      if (!(b < to)) return false;  // the crossing lies beyond the span asked for
      int aTerm = 0, bTerm = 0;
      const double fa = vaseExcess(scene, o + a * d, &aTerm);
      const double fb = vaseExcess(scene, o + b * d, &bTerm);
      if (fa > 0 && fb <= 0) {
        *hit = refineCrossing(scene, o, d, a, fa, b, fb);
        return true;
      }
    }
    if (t >= to) return false;
    previous = t;
    previousExcess = excess;
    t = std::min(to, t + std::max(excess / scene.vaseSlope, minStep));
  }
  return false;
}

bool shapeHit(const PinholeScene& scene, const Vec3& o, const Vec3& d, double tMin, double tMax,
              LocalHit* hit) {
  switch (scene.shape.kind) {
    case ShapeKind::kCylinder:
      return cylinderHit(scene.shape, o, d, tMin, tMax, hit);
    case ShapeKind::kSphere:
      return sphereHit(scene.shape, o, d, tMin, tMax, hit);
    case ShapeKind::kBox:
      return boxHit(scene.shape, o, d, tMin, tMax, hit);
    case ShapeKind::kVase:
      return vaseHit(scene, o, d, tMin, tMax, hit);
  }
  return false;
}

// The board: a flat panel standing on the table, its face boardOffset from
// the axis.
bool boardHit(const PinholeScene& scene, const Vec3& o, const Vec3& d, double tMin, double tMax,
              SurfaceHit* hit) {
  const double along = dot(scene.boardNormal, d);
  if (!(std::fabs(along) > 1e-12)) return false;
  const double t = (scene.boardOffset - dot(scene.boardNormal, o)) / along;
  if (!(t > tMin && t < tMax)) return false;
  const Vec3 p = o + t * d;
  const double a = dot(p, scene.boardAcross) + scene.boardWidth / 2;
  if (!(a >= 0 && a <= scene.boardWidth && p.z >= 0 && p.z <= scene.boardHeight)) return false;
  hit->t = t;
  hit->point = p;
  const bool front = along < 0;
  hit->normal = front ? scene.boardNormal : -1.0 * scene.boardNormal;
  hit->kind = front ? SurfaceKind::kBoardFront : SurfaceKind::kBoardBack;
  double level = BOARD_BACK;
  if (front) {
    // Squares from one square in: (columns + 1) x (rows + 1) of them.
    const double i = std::floor(a / scene.square - 1), j = std::floor(p.z / scene.square - 1);
    const bool inside = i >= 0 && i <= scene.boardColumns && j >= 0 && j <= scene.boardRows;
    const bool dark = inside && std::fmod(i + j, 2.0) == 0;
    level = dark ? BOARD_DARK : BOARD_WHITE;
  }
  hit->albedo = {level, level, level};
  hit->cell = -1;
  return true;
}

// The object frame's point of a world point: the table's turn undone.
Vec3 objectFromWorld(const Vec3& p, const TableTurn& turn) {
  return {turn.cosine * p.x - turn.sine * p.y, turn.sine * p.x + turn.cosine * p.y, p.z};
}

}  // namespace

TableTurn tableTurn(double turnRad) { return {std::cos(turnRad), std::sin(turnRad)}; }

Vec3 worldFromObject(const Vec3& p, const TableTurn& turn) {
  return {turn.cosine * p.x + turn.sine * p.y, -turn.sine * p.x + turn.cosine * p.y, p.z};
}

PinholeScene makePinholeScene(const Shape& shape, const PinholeOptions& options,
                              double laserOffsetDeg, double wallDistance) {
  PinholeScene scene;
  scene.shape = shape;
  scene.chessboard = options.chessboard;
  scene.boardColumns = options.boardColumns;
  scene.boardRows = options.boardRows;
  scene.square = options.square;
  const double laserRad = laserOffsetDeg * kPi / 180;
  scene.boardNormal = {std::sin(laserRad), -std::cos(laserRad), 0};
  scene.boardAcross = {std::cos(laserRad), std::sin(laserRad), 0};
  scene.boardWidth = (options.boardColumns + 3) * options.square;
  scene.boardHeight = (options.boardRows + 3) * options.square;
  scene.boardOffset = std::max(0.0, options.boardOffset);
  scene.wallDistance = wallDistance;
  scene.wallAway = {-std::sin(laserRad), std::cos(laserRad), 0};
  if (scene.chessboard) {
    scene.reach = std::hypot(scene.boardWidth / 2, scene.boardOffset);
    scene.top = scene.boardHeight;
    scene.scale = scene.boardWidth;
  } else {
    scene.reach = shape.kind == ShapeKind::kBox ? boxReach(boxFrame(shape)) : shape.radius;
    scene.top = shapeBottom(shape) - shapeTop(shape);
    scene.scale = std::max(scene.reach, scene.top);
  }
  scene.reach *= 1 + 1e-9;
  if (shape.kind == ShapeKind::kVase) {
    // The profile's table: radius and slope (central differences over a
    // millionth of the height) at each piece's ends.
    scene.profile.resize(2 * (PROFILE_PIECES + 1));
    const double h = 1e-6 * shape.height;
    for (size_t k = 0; k <= PROFILE_PIECES; ++k) {
      const double z = shapeTop(shape) + shape.height * static_cast<double>(k) / PROFILE_PIECES;
      const double z0 = std::max(shapeTop(shape), z - h), z1 = std::min(shapeBottom(shape), z + h);
      scene.profile[2 * k] = vaseRadius(shape, z);
      scene.profile[2 * k + 1] = (vaseRadius(shape, z1) - vaseRadius(shape, z0)) / (z1 - z0);
    }
    // The side's steepest slope, sampled, with a margin for what lies
    // between the samples.
    const int samples = 4096;
    double steepest = 0;
    for (int k = 0; k < samples; ++k) {
      const double z0 = shapeTop(shape) + shape.height * k / samples;
      const double z1 = shapeTop(shape) + shape.height * (k + 1) / samples;
      steepest =
          std::max(steepest, std::fabs(vaseRadius(shape, z1) - vaseRadius(shape, z0)) / (z1 - z0));
    }
    scene.vaseSlope = std::hypot(1.0, 1.25 * steepest);
    // And its largest curvature d^2 r / dz^2, from second differences.
    double curvature = 0;
    const double step = shape.height / samples;
    for (int k = 1; k < samples; ++k) {
      const double z = shapeTop(shape) + shape.height * k / samples;
      curvature =
          std::max(curvature, std::fabs(vaseRadius(shape, z + step) - 2 * vaseRadius(shape, z) +
                                        vaseRadius(shape, z - step)) /
                                  (step * step));
    }
    scene.vaseCurvature = 1.25 * curvature;
  }
  return scene;
}

Vec3 boardCorner(const PinholeScene& scene, int i, int j) {
  const double a = (i + 2) * scene.square - scene.boardWidth / 2;
  return a * scene.boardAcross + scene.boardOffset * scene.boardNormal +
         Vec3{0, 0, (j + 2) * scene.square};
}

bool firstHit(const PinholeScene& scene, const TableTurn& turn, const Vec3& origin,
              const Vec3& direction, double tMin, double tMax, bool withWall, SurfaceHit* hit) {
  bool found = false;
  if (withWall && scene.wallDistance > 0) {
    // The wall faces the camera from behind the axis and does not turn.
    const double along = dot(scene.wallAway, direction);
    if (along > 0) {
      const double t = (scene.wallDistance - dot(scene.wallAway, origin)) / along;
      if (t > tMin && t < tMax) {
        found = true;
        hit->t = t;
        hit->point = origin + t * direction;
        hit->normal = -1.0 * scene.wallAway;
        hit->kind = SurfaceKind::kWall;
        hit->albedo = WALL_COLOUR;
        hit->cell = -1;
        tMax = t;
      }
    }
  }
  // Nothing of the object's outside the cylinder that holds it at every turn.
  double enter, leave, zEnter, zLeave;
  if (!cylinderSpan(origin, direction, scene.reach, &enter, &leave) ||
      !slabSpan(origin.z, direction.z, 0, scene.top, &zEnter, &zLeave) ||
      !(std::max({enter, zEnter, tMin}) < std::min({leave, zLeave, tMax}))) {
    return found;
  }
  // Into the object frame: the table turned back.
  const Vec3 o = objectFromWorld(origin, turn), d = objectFromWorld(direction, turn);
  if (scene.chessboard) {
    SurfaceHit board;
    if (!boardHit(scene, o, d, tMin, tMax, &board)) return found;
    *hit = board;
    hit->point = worldFromObject(board.point, turn);
    hit->normal = worldFromObject(board.normal, turn);
    return true;
  }
  // Into the shape's program coordinates: y mirrored, z down from its bottom.
  const double bottom = shapeBottom(scene.shape);
  const Vec3 po = {o.x, -o.y, bottom - o.z}, pd = {d.x, -d.y, -d.z};
  LocalHit local = {0, Vec3{}};
  if (!shapeHit(scene, po, pd, tMin, tMax, &local)) return found;
  const Vec3 p = po + local.t * pd;
  hit->t = local.t;
  hit->point = worldFromObject(Vec3{p.x, -p.y, bottom - p.z}, turn);
  hit->normal = worldFromObject(unit(Vec3{local.normal.x, -local.normal.y, -local.normal.z}), turn);
  hit->kind = SurfaceKind::kObject;
  hit->cell = checkerCell(scene.shape, p.x, p.y, p.z);
  hit->albedo = cellColour(hit->cell);
  return true;
}
