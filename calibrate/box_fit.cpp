#include "calibrate/box_fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <unsupported/Eigen/AutoDiff>
#include <unsupported/Eigen/LevenbergMarquardt>

#include "calibrate/point_workers.h"
#include "calibrate/scanner_model.h"
#include "profile/column_point.h"
#include "toolkit/processors.h"

namespace {

constexpr int kParameters = 6;  // fov, distance, offset, centre x, centre y, turn
constexpr double kPi = 3.14159265358979323846;
constexpr int kRobustRows = 24;
constexpr int kPlainRows = 64;
using Derivatives = Eigen::Matrix<double, kParameters, 1>;
using Dual = Eigen::AutoDiffScalar<Derivatives>;
using Parameters = Eigen::Matrix<double, kParameters, 1>;

// What a round of the fit works on: the problem, each point's turn, and the
// points taken with their weights (the loss's, over the length of a pixel).
struct Round {
  const FitProblem* problem;
  std::vector<double> sinTheta, cosTheta;  // per frame
  std::vector<int> points;                 // indices into problem->sides.points
  std::vector<double> scale;               // per taken point: sqrt(weight) / pixel length
  bool withHeight = true;                  // the height's residual follows the points'
  bool poseOnly = false;                   // the settings stay at `fixed`
  Parameters fixed;
  // Where the settings stay: each taken point's distance from the axis for
  // them, as a number and with its derivatives, alike in every evaluation.
  std::vector<double> heldRho;
  std::vector<Dual> heldRhoDual;
  PointWorkers* workers = nullptr;  // share the work on the points
};

// job(first, last) over items 0 .. count - 1 in chunks of `chunk`, on the
// round's workers.
void forItems(const Round& round, size_t count, size_t chunk, const PointWorkers::Job& job) {
  round.workers->runChunks(count, chunk, job);
}

// What the parameters p give every point alike: the model's terms, the
// pose and its turn's cosine and sine.
template <typename T>
struct Shared {
  ModelTerms<T> model;
  BoxPose<T> pose;
  T cosTurn, sinTurn;
};

template <typename T>
Shared<T> sharedTerms(const Round& round, const T* p) {
  using std::cos;
  using std::sin;
  return {modelTerms(horizontalFov(p[0], round.problem->turned), p[1], p[2]),
          {p[3], p[4], p[5]},
          T(cos(p[5])),
          T(sin(p[5]))};
}

// The signed distance from the axis of a point seen at `column`.
template <typename T>
T pointRho(const Round& round, const Shared<T>& shared, double column) {
  return modelRho(shared.model, column, static_cast<double>(round.problem->width));
}

// The outline distance of the point of `frame` at distance rho from the axis.
template <typename T>
T rhoDistance(const Round& round, const Shared<T>& shared, const T& rho, int frame) {
  const FitProblem& problem = *round.problem;
  const size_t f = static_cast<size_t>(frame);
  return outlineDistance(T(rho * round.sinTheta[f]), T(rho * round.cosTheta[f]), shared.pose,
                         shared.cosTurn, shared.sinTurn, problem.box.width / 2,
                         problem.box.depth / 2);
}

// The height's residual, in its standard uncertainties.
template <typename T>
T heightResidual(const Round& round, const T* p) {
  const FitProblem& problem = *round.problem;
  const T pitch = rowPitch(verticalFov(p[0], problem.turned), p[1], problem.rowCount);
  return (problem.sides.heightRows - problem.box.height / pitch) / problem.sides.heightSigmaRows;
}

// Eigen's functor for the Levenberg-Marquardt solver: the free parameters
// are all six, or the pose's three.
struct SideFunctor : Eigen::DenseFunctor<double> {
  explicit SideFunctor(const Round& r)
      : Eigen::DenseFunctor<double>(r.poseOnly ? 3 : kParameters,
                                    static_cast<int>(r.points.size()) + (r.withHeight ? 1 : 0)),
        round(r) {}

  Parameters full(const InputType& x) const {
    Parameters p = round.fixed;
    const int offset = round.poseOnly ? 3 : 0;
    for (int k = 0; k < x.size(); ++k) p[k + offset] = x[k];
    return p;
  }

  int operator()(const InputType& x, ValueType& f) const {
    const Parameters p = full(x);
    const Shared<double> shared = sharedTerms(round, p.data());
    forItems(round, round.points.size(), POINT_CHUNK, [&](size_t first, size_t last) {
      for (size_t i = first; i < last; ++i) {
        const SidePoint& point = round.problem->sides.points[static_cast<size_t>(round.points[i])];
        const double rho =
            round.poseOnly ? round.heldRho[i] : pointRho(round, shared, point.column);
        f[static_cast<Eigen::Index>(i)] =
            rhoDistance(round, shared, rho, point.frame) * round.scale[i];
      }
    });
    if (round.withHeight) f[f.size() - 1] = heightResidual(round, p.data());
    return 0;
  }

  int df(const InputType& x, JacobianType& jacobian) const {
    const Parameters p = full(x);
    Dual d[kParameters];
    for (int k = 0; k < kParameters; ++k) d[k] = Dual(p[k], kParameters, k);
    const Shared<Dual> shared = sharedTerms(round, d);
    const int offset = round.poseOnly ? 3 : 0;
    const auto row = [&](Eigen::Index i, const Dual& value, double scale) {
      for (int k = 0; k < jacobian.cols(); ++k) {
        jacobian(i, k) = value.derivatives()[k + offset] * scale;
      }
    };
    forItems(round, round.points.size(), POINT_CHUNK, [&](size_t first, size_t last) {
      for (size_t i = first; i < last; ++i) {
        const SidePoint& point = round.problem->sides.points[static_cast<size_t>(round.points[i])];
        const Dual rho =
            round.poseOnly ? round.heldRhoDual[i] : pointRho(round, shared, point.column);
        row(static_cast<Eigen::Index>(i), rhoDistance(round, shared, rho, point.frame),
            round.scale[i]);
      }
    });
    if (round.withHeight) row(jacobian.rows() - 1, heightResidual(round, d), 1);
    return 0;
  }

  const Round& round;
};

// A point's outline distance and the length a pixel of its column moves it
// across the outline, at least a fifth of the length it moves it along the
// laser line (where the line grazes a side).
struct PointMeasure {
  double distance, pixelLength;
  double pixels() const { return distance / pixelLength; }
};

// A point's distances from the axis at its column and half a pixel before
// and after it, which only the settings set.
struct PointRhos {
  double at, before, after;
};

// The camera angle's turn over half a pixel, for the settings of `shared`.
SineCosine<double> halfPixelTurn(const Round& round, const Shared<double>& shared) {
  return sineCosine(0.5 / static_cast<double>(round.problem->width) * shared.model.hfov *
                    MODEL_DEG_TO_RAD);
}

// The three from one sine and cosine of the column's camera angle: the
// angles half a pixel before and after it by the angle-sum formulas.
PointRhos pointRhos(const Round& round, const Shared<double>& shared,
                    const SineCosine<double>& half, const SidePoint& point) {
  const SineCosine<double> at = sineCosine(
      modelAngleRad(shared.model, point.column, static_cast<double>(round.problem->width)));
  return {modelRhoAt(shared.model, at), modelRhoAt(shared.model, angleSum(at, half)),
          modelRhoAt(shared.model, angleDifference(at, half))};
}

PointMeasure measurePoint(const Round& round, const Shared<double>& shared, const PointRhos& rho,
                          const SidePoint& point) {
  const double across = std::fabs(rhoDistance(round, shared, rho.after, point.frame) -
                                  rhoDistance(round, shared, rho.before, point.frame));
  return {rhoDistance(round, shared, rho.at, point.frame),
          std::max(across, 0.2 * std::fabs(rho.after - rho.before))};
}

// The measures of the points `taken` (indices into the sides' points), or of
// every point where `taken` is null; their distances from the axis from
// `held` (one for each measured point) where it is not null, else for p.
std::vector<PointMeasure> measurePoints(const Round& round, const Parameters& p,
                                        const std::vector<int>* taken,
                                        const std::vector<PointRhos>* held = nullptr) {
  const std::vector<SidePoint>& points = round.problem->sides.points;
  const Shared<double> shared = sharedTerms(round, p.data());
  const SineCosine<double> half = halfPixelTurn(round, shared);
  const size_t count = taken ? taken->size() : points.size();
  std::vector<PointMeasure> measures(count);
  forItems(round, count, POINT_CHUNK, [&](size_t first, size_t last) {
    for (size_t k = first; k < last; ++k) {
      const size_t i = taken ? static_cast<size_t>((*taken)[k]) : k;
      const PointRhos rho = held ? (*held)[k] : pointRhos(round, shared, half, points[i]);
      measures[k] = measurePoint(round, shared, rho, points[i]);
    }
  });
  return measures;
}

// Holds the round's settings at p's for its taken points: their distances
// from the axis, once, for the measures (into *held) and the solver's
// evaluations (the round's heldRho and heldRhoDual), the same values as each
// would take for itself.
void holdSettings(const Parameters& p, Round* round, std::vector<PointRhos>* held) {
  const std::vector<SidePoint>& points = round->problem->sides.points;
  const Shared<double> shared = sharedTerms(*round, p.data());
  Dual d[kParameters];
  for (int k = 0; k < kParameters; ++k) d[k] = Dual(p[k], kParameters, k);
  const Shared<Dual> dualShared = sharedTerms(*round, d);
  const SineCosine<double> half = halfPixelTurn(*round, shared);
  const size_t count = round->points.size();
  held->resize(count);
  round->heldRho.resize(count);
  round->heldRhoDual.resize(count);
  for (size_t k = 0; k < count; ++k) {
    const SidePoint& point = points[static_cast<size_t>(round->points[k])];
    (*held)[k] = pointRhos(*round, shared, half, point);
    round->heldRho[k] = (*held)[k].at;
    round->heldRhoDual[k] = pointRho(*round, dualShared, point.column);
  }
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// Runs the solver on the round from p; p takes the result.
void solve(const Round& round, Parameters* p) {
  SideFunctor functor(round);
  Eigen::LevenbergMarquardt<SideFunctor> solver(functor);
  solver.setMaxfev(100);
  Eigen::VectorXd x(round.poseOnly ? 3 : kParameters);
  for (int k = 0; k < x.size(); ++k) x[k] = (*p)[k + (round.poseOnly ? 3 : 0)];
  solver.minimize(x);
  *p = functor.full(x);
}

// The box's pose for the start settings: each frame's points as one point
// of the plane, then the turn (in steps of a degree) and the place within
// the points' extent whose box lies nearest them.
BoxPose<double> startPose(const Round& round, const Parameters& p) {
  const FitProblem& problem = *round.problem;
  std::vector<double> sumColumn(static_cast<size_t>(problem.frameCount), 0);
  std::vector<int> count(static_cast<size_t>(problem.frameCount), 0);
  for (const SidePoint& point : problem.sides.points) {
    sumColumn[static_cast<size_t>(point.frame)] += point.column;
    ++count[static_cast<size_t>(point.frame)];
  }
  std::vector<double> xs, ys;
  const ModelTerms<double> model = modelTerms(horizontalFov(p[0], problem.turned), p[1], p[2]);
  for (size_t f = 0; f < count.size(); ++f) {
    if (count[f] == 0) continue;
    const double rho = modelRho(model, sumColumn[f] / count[f], problem.width);
    xs.push_back(rho * round.sinTheta[f]);
    ys.push_back(rho * round.cosTheta[f]);
  }
  const double halfX = problem.box.width / 2, halfY = problem.box.depth / 2;
  const double cap = 0.25 * std::min(halfX, halfY);
  // Each degree's best pose on the workers, then the best of them in order:
  // the first of the least scores, as one pass over all would find it.
  constexpr size_t kDegrees = 180;
  std::vector<BoxPose<double>> poses(kDegrees, BoxPose<double>{0, 0, 0});
  std::vector<double> scores(kDegrees, INFINITY);
  if (!xs.empty()) {
    forItems(round, kDegrees, 4, [&](size_t first, size_t last) {
      for (size_t degree = first; degree < last; ++degree) {
        const double turn = static_cast<double>(degree) * kPi / 180, c = std::cos(turn),
                     s = std::sin(turn);
        double lowX = INFINITY, highX = -INFINITY, lowY = INFINITY, highY = -INFINITY;
        for (size_t i = 0; i < xs.size(); ++i) {
          const double bx = xs[i] * c + ys[i] * s, by = ys[i] * c - xs[i] * s;
          lowX = std::min(lowX, bx);
          highX = std::max(highX, bx);
          lowY = std::min(lowY, by);
          highY = std::max(highY, by);
        }
        // The box's sides that the scan never shows leave the extent short
        // of the box: along each axis the box may reach from its low end,
        // from its high end, or lie in its middle.
        const double centresX[] = {(lowX + highX) / 2, lowX + halfX, highX - halfX};
        const double centresY[] = {(lowY + highY) / 2, lowY + halfY, highY - halfY};
        for (const double mx : centresX) {
          for (const double my : centresY) {
            const BoxPose<double> pose = {mx * c - my * s, mx * s + my * c, turn};
            // The sum only grows: it stops once it cannot beat the degree's best.
            double score = 0;
            for (size_t i = 0; i < xs.size() && score < scores[degree]; ++i) {
              const double d =
                  std::min(std::fabs(outlineDistance(xs[i], ys[i], pose, c, s, halfX, halfY)), cap);
              score += d * d;
            }
            if (score < scores[degree]) {
              scores[degree] = score;
              poses[degree] = pose;
            }
          }
        }
      }
    });
  }
  BoxPose<double> best = {0, 0, 0};
  double bestScore = INFINITY;
  for (size_t degree = 0; degree < kDegrees; ++degree) {
    if (scores[degree] < bestScore) {
      bestScore = scores[degree];
      best = poses[degree];
    }
  }
  return best;
}

}  // namespace

void frameTurn(int frame, int frames, double* sinTheta, double* cosTheta) {
  // The program's own frame model; the picture's size and the settings play
  // no part in the turn.
  const FrameModel model = frameModel(1, 1, frame, frames, defaultScanSettings());
  *sinTheta = model.sinTheta;
  *cosTheta = model.cosTheta;
}

namespace {

// The round's turns of the frames, as the program takes them.
void setTurns(const FitProblem& problem, Round* round) {
  round->problem = &problem;
  round->sinTheta.resize(static_cast<size_t>(problem.frameCount));
  round->cosTheta.resize(static_cast<size_t>(problem.frameCount));
  for (int f = 0; f < problem.frameCount; ++f) {
    frameTurn(f, problem.frameCount, &round->sinTheta[static_cast<size_t>(f)],
              &round->cosTheta[static_cast<size_t>(f)]);
  }
}

// Rows of each frame the robust rounds and the plain fit take: the rows of a
// frame tell nearly the same, so a sample of them serves.
int rowStride(const FitProblem& problem, int rows) {
  return std::max(1, static_cast<int>(problem.sides.heightRows) / rows);
}

// The robust rounds from a start: the parameters they end at and their
// Cauchy cost at the last scale.
struct RobustEnd {
  Parameters p;
  double cost;
};

RobustEnd robustFit(const FitProblem& problem, const Geometry& start, PointWorkers* workers) {
  const std::vector<SidePoint>& points = problem.sides.points;

  Round round;
  round.workers = workers;
  setTurns(problem, &round);
  Parameters p;
  p << start.fov, start.distance, start.offset, 0, 0, 0;
  // The distance that gives the box's rows its height with the start's
  // field of view: the scale, the largest error of a start, set at once.
  if (problem.sides.heightRows > 0) {
    const double pitch = rowPitch(verticalFov(p[0], problem.turned), p[1], problem.rowCount) *
                         problem.sides.heightRows;
    if (pitch > 0) p[1] *= problem.box.height / pitch;
  }
  const BoxPose<double> pose = startPose(round, p);
  p[3] = pose.centreX;
  p[4] = pose.centreY;
  p[5] = pose.turnRad;

  // Rounds of the Cauchy loss, each weight 1 / (1 + (r / scale)^2) from the
  // residuals the round before left; the first holds the settings. They take
  // about kRobustRows rows of each frame: the rows of a frame tell nearly
  // the same, and the plain fit takes them all.
  const int stride = rowStride(problem, kRobustRows);
  for (size_t i = 0; i < points.size(); ++i) {
    if (points[i].row % stride == 0) round.points.push_back(static_cast<int>(i));
  }
  const double scales[] = {16, 16, 6, 3, 1.5};
  // The first round moves only the pose: its points' distances from the
  // axis serve it and the second round's measures.
  std::vector<PointRhos> held;
  holdSettings(p, &round, &held);
  for (size_t stage = 0; stage < sizeof scales / sizeof scales[0]; ++stage) {
    const std::vector<PointMeasure> measures =
        measurePoints(round, p, &round.points, stage <= 1 ? &held : nullptr);
    round.poseOnly = stage == 0;
    round.withHeight = !round.poseOnly;
    round.fixed = p;
    round.scale.resize(measures.size());
    for (size_t k = 0; k < measures.size(); ++k) {
      const double r = measures[k].pixels() / scales[stage];
      round.scale[k] = std::sqrt(1 / (1 + r * r)) / measures[k].pixelLength;
    }
    solve(round, &p);
  }
  double cost = 0;
  int count = 0;
  for (const PointMeasure& measure : measurePoints(round, p, &round.points)) {
    const double r = measure.pixels() / scales[sizeof scales / sizeof scales[0] - 1];
    cost += std::log1p(r * r);
    ++count;
  }
  const double height = heightResidual(round, p.data());
  return {p, (count > 0 ? cost / count : INFINITY) + height * height / std::max(count, 1)};
}

// The rows of a frame share one error (its stripe centre, which the pixels
// and JPEG set alike in every row), so the frames are the independent
// measurements. Each frame's taken points are weighted to count together as
// one measurement of the frames' spread, the scatter of their mean
// residuals: the height's residual, in its own uncertainty, is then weighed
// against the points as they deserve, not against as many independent
// points as the rows. The spread in pixels.
double weighFrames(const FitProblem& problem, const std::vector<PointMeasure>& measures,
                   Round* round) {
  const std::vector<SidePoint>& points = problem.sides.points;
  std::vector<double> sum(static_cast<size_t>(problem.frameCount), 0);
  std::vector<int> count(static_cast<size_t>(problem.frameCount), 0);
  for (size_t k = 0; k < round->points.size(); ++k) {
    const size_t f = static_cast<size_t>(points[static_cast<size_t>(round->points[k])].frame);
    sum[f] += measures[k].pixels();
    ++count[f];
  }
  double sum2 = 0;
  int frames = 0;
  for (size_t f = 0; f < sum.size(); ++f) {
    if (count[f] == 0) continue;
    const double mean = sum[f] / count[f];
    sum2 += mean * mean;
    ++frames;
  }
  const double spread =
      std::max(FIT_MIN_FRAME_SPREAD, std::sqrt(sum2 / std::max(1, frames - kParameters)));
  for (size_t k = 0; k < round->points.size(); ++k) {
    const size_t f = static_cast<size_t>(points[static_cast<size_t>(round->points[k])].frame);
    round->scale[k] /= spread * std::sqrt(static_cast<double>(count[f]));
  }
  return spread;
}

// The frames' noise (BoxFit::frameNoisePixels) from the kept points'
// residuals: 1.4826 x the median step between neighbouring frames' means,
// over sqrt 2 (a step holds two frames' noise).
double frameNoise(const FitProblem& problem, const std::vector<PointMeasure>& measures,
                  const std::vector<char>& kept) {
  const std::vector<SidePoint>& points = problem.sides.points;
  std::vector<double> sum(static_cast<size_t>(problem.frameCount), 0);
  std::vector<int> count(static_cast<size_t>(problem.frameCount), 0);
  for (size_t i = 0; i < points.size(); ++i) {
    if (!kept[i]) continue;
    const size_t f = static_cast<size_t>(points[i].frame);
    sum[f] += measures[i].pixels();
    ++count[f];
  }
  std::vector<double> steps;
  for (size_t f = 1; f < sum.size(); ++f) {
    if (count[f] == 0 || count[f - 1] == 0) continue;
    steps.push_back(std::fabs(sum[f] / count[f] - sum[f - 1] / count[f - 1]));
  }
  return 1.4826 * median(steps) / std::sqrt(2.0);
}

BoxFit plainFit(const FitProblem& problem, Parameters p, PointWorkers* workers) {
  BoxFit fit;
  const std::vector<SidePoint>& points = problem.sides.points;
  fit.kept.assign(points.size(), 0);
  Round round;
  round.workers = workers;
  setTurns(problem, &round);
  const int stride = rowStride(problem, kPlainRows);

  // The plain fit of the points near the outline, twice: the pixel lengths
  // follow the settings.
  round.poseOnly = false;
  round.withHeight = true;
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<PointMeasure> measures = measurePoints(round, p, nullptr);
    std::vector<double> magnitudes(measures.size());
    for (size_t i = 0; i < measures.size(); ++i) magnitudes[i] = std::fabs(measures[i].pixels());
    const double spread = 1.4826 * median(magnitudes);
    const double keep = std::max(FIT_KEEP_PIXELS, FIT_KEEP_SPREAD * spread);
    round.points.clear();
    round.scale.clear();
    for (size_t i = 0; i < points.size(); ++i) {
      fit.kept[i] = magnitudes[i] <= keep;
      if (!fit.kept[i] || points[i].row % stride != 0) continue;
      round.points.push_back(static_cast<int>(i));
      round.scale.push_back(1 / measures[i].pixelLength);
    }
    if (round.points.size() < 2 * kParameters) return fit;
    solve(round, &p);
  }
  fit.plainHeightRows = heightResidual(round, p.data()) * problem.sides.heightSigmaRows;
  fit.frameSpreadPixels = weighFrames(problem, measurePoints(round, p, &round.points), &round);
  solve(round, &p);

  // The uncertainties: the sandwich (J'J)^-1 B (J'J)^-1, B summing each
  // frame's J' r as one independent piece, and the height's term with its
  // own standard uncertainty.
  SideFunctor functor(round);
  Eigen::VectorXd x = p;
  Eigen::VectorXd residuals(functor.values());
  Eigen::MatrixXd jacobian(functor.values(), kParameters);
  functor(x, residuals);
  functor.df(x, jacobian);
  const Eigen::Index pointRows = static_cast<Eigen::Index>(round.points.size());
  const Eigen::Matrix<double, kParameters, kParameters> normal = jacobian.transpose() * jacobian;
  Eigen::Matrix<double, kParameters, kParameters> meat =
      jacobian.row(pointRows).transpose() * jacobian.row(pointRows);
  std::vector<Derivatives> perFrame(static_cast<size_t>(problem.frameCount), Derivatives::Zero());
  std::vector<char> present(static_cast<size_t>(problem.frameCount), 0);
  for (Eigen::Index i = 0; i < pointRows; ++i) {
    const size_t f = static_cast<size_t>(points[static_cast<size_t>(round.points[i])].frame);
    perFrame[f] += jacobian.row(i).transpose() * residuals[i];
    present[f] = 1;
  }
  int frames = 0;
  for (size_t f = 0; f < perFrame.size(); ++f) {
    if (!present[f]) continue;
    meat += perFrame[f] * perFrame[f].transpose();
    ++frames;
  }
  if (frames > kParameters) meat *= static_cast<double>(frames) / (frames - kParameters);
  const Eigen::Matrix<double, kParameters, kParameters> inverse = normal.inverse();
  const Eigen::Matrix<double, kParameters, kParameters> covariance = inverse * meat * inverse;

  fit.geometry = {p[0], p[1], p[2]};
  fit.sigma = {std::sqrt(covariance(0, 0)), std::sqrt(covariance(1, 1)),
               std::sqrt(covariance(2, 2))};
  fit.pose = {p[3], p[4], p[5]};
  // The residuals of every kept point, not only of the rows the fit took.
  const std::vector<PointMeasure> all = measurePoints(round, p, nullptr);
  double keptSum2 = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    if (!fit.kept[i]) continue;
    keptSum2 += all[i].pixels() * all[i].pixels();
    ++fit.used;
  }
  fit.rejected = static_cast<int>(points.size()) - fit.used;
  fit.frames = frames;
  fit.rmsPixels = std::sqrt(keptSum2 / std::max(fit.used, 1));
  fit.frameNoisePixels = frameNoise(problem, all, fit.kept);
  fit.heightRows = heightResidual(round, p.data()) * problem.sides.heightSigmaRows;
  fit.pixelLength.resize(points.size());
  for (size_t i = 0; i < points.size(); ++i) fit.pixelLength[i] = all[i].pixelLength;
  fit.finite = covariance.allFinite() && p.allFinite() && std::isfinite(fit.rmsPixels);
  for (int k = 0; k < 3; ++k) fit.finite = fit.finite && covariance(k, k) >= 0;
  return fit;
}

}  // namespace

BoxFit fitBox(const FitProblem& problem, const Geometry& start) {
  if (problem.sides.points.size() < 2 * kParameters || problem.frameCount < 1) {
    BoxFit none;
    none.kept.assign(problem.sides.points.size(), 0);
    return none;
  }
  // The settings' errors can lead the solver to a near outline that is not
  // the box's: the robust rounds run from the start and from starts a
  // twentieth away in the field of view and the laser offset, and the plain
  // fit follows the one that ends nearest the points.
  // The starts' rounds are independent and each is short, too short to
  // share its points out well: each start runs on a worker of its own, its
  // points on that worker alone (the same ends on any number of workers),
  // and the best is taken in the starts' order.
  PointWorkers workers(usableProcessorCount());
  constexpr size_t kStarts = 5;
  const double steps[kStarts][2] = {{0, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  std::vector<RobustEnd> ends(kStarts, RobustEnd{Parameters::Zero(), INFINITY});
  std::atomic<bool> shortOfMemory{false};
  workers.runChunks(kStarts, 1, [&](size_t first, size_t last) {
    for (size_t k = first; k < last; ++k) {
      const Geometry from = {start.fov * (1 + 0.05 * steps[k][0]), start.distance,
                             start.offset * (1 + 0.05 * steps[k][1])};
      try {
        PointWorkers alone(1);
        ends[k] = robustFit(problem, from, &alone);
      } catch (const std::bad_alloc&) {
        shortOfMemory = true;
      }
    }
  });
  if (shortOfMemory) throw std::bad_alloc();
  RobustEnd best = {Parameters::Zero(), INFINITY};
  for (const RobustEnd& end : ends) {
    if (end.p.allFinite() && end.cost < best.cost) best = end;
  }
  if (!std::isfinite(best.cost)) {
    BoxFit none;
    none.kept.assign(problem.sides.points.size(), 0);
    return none;
  }
  return plainFit(problem, best.p, &workers);
}
