#include "calibrate/rectangle_fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <unsupported/Eigen/LevenbergMarquardt>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kParameters = 5;  // centre x, centre y, turn, half x, half y

struct Rectangle {
  double centreX, centreY, turnRad, halfX, halfY;
};

// A point's coordinates along the rectangle's own axes.
struct Local {
  double along, across;  // along its x axis, along its y axis
};
Local local(const Rectangle& r, const PlanePoint& p) {
  const double dx = p.x - r.centreX, dy = p.y - r.centreY;
  const double c = std::cos(r.turnRad), s = std::sin(r.turnRad);
  return {dx * c + dy * s, dy * c - dx * s};
}

// The signed distance of a point from side k (outwards positive).
double sideDistance(const Local& q, const Rectangle& r, int side) {
  switch (side) {
    case 0:
      return q.along - r.halfX;
    case 1:
      return -q.along - r.halfX;
    case 2:
      return q.across - r.halfY;
    default:
      return -q.across - r.halfY;
  }
}

// The side a point lies nearest to, and its signed distance from it.
int nearestSide(const Rectangle& r, const PlanePoint& p, double* distance) {
  const Local q = local(r, p);
  int best = 0;
  double bestDistance = sideDistance(q, r, 0);
  for (int side = 1; side < RECTANGLE_SIDES; ++side) {
    const double d = sideDistance(q, r, side);
    if (std::fabs(d) < std::fabs(bestDistance)) {
      best = side;
      bestDistance = d;
    }
  }
  *distance = bestDistance;
  return best;
}

// The value at share q (0 .. 1) of the sorted order of `values`.
double quantile(std::vector<double>* values, double q) {
  const size_t at = std::min(values->size() - 1, static_cast<size_t>(q * values->size()));
  std::nth_element(values->begin(), values->begin() + static_cast<std::ptrdiff_t>(at),
                   values->end());
  return (*values)[at];
}

// The start: at each turn of half a degree over a quarter turn, the
// rectangle of the points' extent (their 1st to 99th percentiles along its
// axes, so that a few strays do not widen it) and its cost, the squared
// distances from the nearest sides capped at a twentieth of its shorter
// side; the least cost wins. Every fourth point serves.
Rectangle startRectangle(const std::vector<PlanePoint>& points) {
  std::vector<PlanePoint> sample;
  for (size_t i = 0; i < points.size(); i += 4) sample.push_back(points[i]);
  std::vector<double> along(sample.size()), across(sample.size());
  Rectangle best = {0, 0, 0, 0, 0};
  double bestCost = INFINITY;
  for (int step = 0; step < 180; ++step) {
    const double turn = step * kPi / 360, c = std::cos(turn), s = std::sin(turn);
    for (size_t i = 0; i < sample.size(); ++i) {
      along[i] = sample[i].x * c + sample[i].y * s;
      across[i] = sample[i].y * c - sample[i].x * s;
    }
    const double lowX = quantile(&along, 0.01), highX = quantile(&along, 0.99);
    const double lowY = quantile(&across, 0.01), highY = quantile(&across, 0.99);
    const double midX = (lowX + highX) / 2, midY = (lowY + highY) / 2;
    const Rectangle r = {midX * c - midY * s, midX * s + midY * c, turn, (highX - lowX) / 2,
                         (highY - lowY) / 2};
    const double cap = 0.1 * std::min(r.halfX, r.halfY);
    double cost = 0;
    for (const PlanePoint& p : sample) {
      double d = 0;
      nearestSide(r, p, &d);
      d = std::min(std::fabs(d), cap);
      cost += d * d;
    }
    if (cost < bestCost) {
      bestCost = cost;
      best = r;
    }
  }
  return best;
}

// One round's points: each on its side with its weight.
struct Round {
  const std::vector<PlanePoint>* points;
  std::vector<int> taken;  // indices into points
  std::vector<int> side;
  std::vector<double> weight;  // square roots of the loss's weights
};

Rectangle fromVector(const Eigen::VectorXd& x) { return {x[0], x[1], x[2], x[3], x[4]}; }

// Eigen's functor: the weighted distances of the taken points from their
// sides, and their derivatives in the centre, the turn and the half sizes.
struct SideFunctor : Eigen::DenseFunctor<double> {
  explicit SideFunctor(const Round& r)
      : Eigen::DenseFunctor<double>(kParameters, static_cast<int>(r.taken.size())), round(r) {}

  int operator()(const InputType& x, ValueType& f) const {
    const Rectangle r = fromVector(x);
    for (size_t i = 0; i < round.taken.size(); ++i) {
      const PlanePoint& p = (*round.points)[static_cast<size_t>(round.taken[i])];
      f[static_cast<Eigen::Index>(i)] =
          sideDistance(local(r, p), r, round.side[i]) * round.weight[i];
    }
    return 0;
  }

  int df(const InputType& x, JacobianType& jacobian) const {
    const Rectangle r = fromVector(x);
    const double c = std::cos(r.turnRad), s = std::sin(r.turnRad);
    for (size_t i = 0; i < round.taken.size(); ++i) {
      const PlanePoint& p = (*round.points)[static_cast<size_t>(round.taken[i])];
      const Local q = local(r, p);
      // d along = -c dcx - s dcy + across dturn; d across = s dcx - c dcy - along dturn.
      const double dAlong[3] = {-c, -s, q.across}, dAcross[3] = {s, -c, -q.along};
      const int side = round.side[i];
      const double sign = (side == 0 || side == 2) ? 1 : -1;
      const double* d = side < 2 ? dAlong : dAcross;
      const Eigen::Index row = static_cast<Eigen::Index>(i);
      for (int k = 0; k < 3; ++k) jacobian(row, k) = sign * d[k] * round.weight[i];
      jacobian(row, 3) = side < 2 ? -round.weight[i] : 0;
      jacobian(row, 4) = side < 2 ? 0 : -round.weight[i];
    }
    return 0;
  }

  const Round& round;
};

void solve(const Round& round, Rectangle* r) {
  SideFunctor functor(round);
  Eigen::LevenbergMarquardt<SideFunctor> solver(functor);
  solver.setMaxfev(100);
  Eigen::VectorXd x(kParameters);
  x << r->centreX, r->centreY, r->turnRad, r->halfX, r->halfY;
  solver.minimize(x);
  *r = fromVector(x);
}

}  // namespace

RectangleFit fitRectangle(const std::vector<PlanePoint>& points) {
  RectangleFit fit;
  if (points.size() < static_cast<size_t>(RECTANGLE_MIN_POINTS)) return fit;
  Rectangle r = startRectangle(points);
  if (!(r.halfX > 0 && r.halfY > 0)) return fit;

  Round round;
  round.points = &points;
  // Cauchy rounds, the scale a share of the shorter side, each point on the
  // side nearest it after the round before.
  const double shares[] = {0.05, 0.02, 0.01, 0.005, 0.0025};
  for (const double share : shares) {
    const double scale = share * std::min(r.halfX, r.halfY) * 2;
    round.taken.clear();
    round.side.clear();
    round.weight.clear();
    for (size_t i = 0; i < points.size(); ++i) {
      double d = 0;
      const int side = nearestSide(r, points[i], &d);
      round.taken.push_back(static_cast<int>(i));
      round.side.push_back(side);
      round.weight.push_back(std::sqrt(1 / (1 + (d / scale) * (d / scale))));
    }
    solve(round, &r);
    if (!(r.halfX > 0 && r.halfY > 0) || !std::isfinite(r.turnRad)) return fit;
  }

  // The plain fit of the points near their sides, twice: the sides follow.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<double> distances(points.size()), magnitudes(points.size());
    std::vector<int> sides(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      sides[i] = nearestSide(r, points[i], &distances[i]);
      magnitudes[i] = std::fabs(distances[i]);
    }
    const double spread = 1.4826 * quantile(&magnitudes, 0.5);
    const double keep = std::max(RECTANGLE_KEEP_SPREAD * spread,
                                 RECTANGLE_KEEP_SHARE * 2 * std::min(r.halfX, r.halfY));
    round.taken.clear();
    round.side.clear();
    round.weight.clear();
    for (size_t i = 0; i < points.size(); ++i) {
      if (std::fabs(distances[i]) > keep) continue;
      round.taken.push_back(static_cast<int>(i));
      round.side.push_back(sides[i]);
      round.weight.push_back(1);
    }
    if (round.taken.size() < static_cast<size_t>(RECTANGLE_MIN_POINTS)) return fit;
    solve(round, &r);
    if (!(r.halfX > 0 && r.halfY > 0) || !std::isfinite(r.turnRad)) return fit;
  }

  // The kept points as the final rectangle places them.
  double sum2 = 0;
  for (size_t k = 0; k < round.taken.size(); ++k) {
    double d = 0;
    const int side = nearestSide(r, points[static_cast<size_t>(round.taken[k])], &d);
    sum2 += d * d;
    ++fit.sidePoints[side];
  }
  fit.kept = static_cast<int>(round.taken.size());
  fit.rms = std::sqrt(sum2 / fit.kept);
  fit.centreX = r.centreX;
  fit.centreY = r.centreY;
  fit.turnRad = r.turnRad;
  fit.halfX = r.halfX;
  fit.halfY = r.halfY;
  fit.found = std::isfinite(fit.rms) && std::isfinite(r.centreX) && std::isfinite(r.centreY);
  for (const int count : fit.sidePoints) fit.found = fit.found && count > 0;
  return fit;
}

int rectangleSide(const RectangleFit& fit, const PlanePoint& point, double* distance) {
  const Rectangle r = {fit.centreX, fit.centreY, fit.turnRad, fit.halfX, fit.halfY};
  return nearestSide(r, point, distance);
}
