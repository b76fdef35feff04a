#include "calibrate/box_measure.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unsupported/Eigen/AutoDiff>
#include <unsupported/Eigen/LevenbergMarquardt>
#include <utility>
#include <vector>

#include "calibrate/box_outline.h"
#include "calibrate/rectangle_fit.h"
#include "calibrate/scanner_model.h"

namespace {

// The share of the start's angles by which the shape fit's may stray (one
// standard deviation), and the least noise of a frame's stripe centres it
// weighs the points with, pixels.
constexpr double START_SHARE = 0.5;
constexpr double NOISE_FLOOR_PIXELS = 0.005;
// The shape fit's evaluations, and its cut after the first round in RMS.
constexpr int kShapeEvaluations = 200;
constexpr double kShapeKeep = 4;
// Points taken from each frame's run: its rows tell nearly the same, and the
// rectangle's fit takes a few thousand points in all.
constexpr int kRowsPerFrame = 16;

}  // namespace

BoxMeasure scaledToGiven(const BoxMeasure& measure, const BoxSize& given) {
  if (!measure.found ||
      !(measure.size.width > 0 && measure.size.depth > 0 && measure.size.height > 0)) {
    return BoxMeasure();
  }
  double ratios[3] = {given.width / measure.size.width, given.depth / measure.size.depth,
                      given.height / measure.size.height};
  std::sort(ratios, ratios + 3);
  const double scale = ratios[1];
  BoxMeasure scaled = measure;
  scaled.size = {scale * measure.size.width, scale * measure.size.depth,
                 scale * measure.size.height};
  return scaled;
}

namespace {

constexpr int kShapeParameters = 7;  // fov, offset, centre x, centre y, turn, half x, half y
using ShapeDerivatives = Eigen::Matrix<double, kShapeParameters, 1>;
using ShapeDual = Eigen::AutoDiffScalar<ShapeDerivatives>;

// The points the shape fit takes and their turns, and the start's two
// angles, which the fit holds to within START_SHARE of them: the box's shape leaves the
// field of view nearly free (with the box's size free it trades for its
// scale).
struct ShapePoints {
  const FitProblem* problem;
  double distance;
  double startFov, startOffset;
  std::vector<SidePoint> points;
  std::vector<double> sinTheta, cosTheta;  // per point
  std::vector<double> scale;               // per point: 1 / the length of a pixel there
  // Each point's residual over the noise of one frame's mean: the rows of a
  // frame share one stripe error, so a frame counts as one measurement.
  double weight = 1;
};

// box_outline.h's distance with the half sizes among the unknowns.
template <typename T>
T freeOutlineDistance(const T& x, const T& y, const BoxPose<T>& pose, const T& halfX,
                      const T& halfY) {
  using std::abs;
  using std::cos;
  using std::sin;
  using std::sqrt;
  const T dx = x - pose.centreX, dy = y - pose.centreY;
  const T c = cos(pose.turnRad), s = sin(pose.turnRad);
  const T qx = abs(dx * c + dy * s) - halfX;
  const T qy = abs(dy * c - dx * s) - halfY;
  if (qx > 0.0 && qy > 0.0) return sqrt(qx * qx + qy * qy);
  return qx > qy ? qx : qy;
}

// The model's terms for the parameters p.
template <typename T>
ModelTerms<T> shapeModel(const ShapePoints& s, const T* p) {
  return modelTerms(horizontalFov(p[0], s.problem->turned), T(s.distance), p[1]);
}

// Point i's distance from the outline, in pixels of its column.
template <typename T>
T shapeDistance(const ShapePoints& s, const ModelTerms<T>& model, const T* p, size_t i) {
  const FitProblem& problem = *s.problem;
  const SidePoint& point = s.points[i];
  const T rho = modelRho(model, point.column, static_cast<double>(problem.width));
  const BoxPose<T> pose = {p[2], p[3], p[4]};
  return freeOutlineDistance(T(rho * s.sinTheta[i]), T(rho * s.cosTheta[i]), pose, p[5], p[6]) *
         s.scale[i];
}

// The residuals: every point's, weighted, then the two angles' against the
// start's in START_SHARE of it.
template <typename T, typename Out>
void shapeResiduals(const ShapePoints& s, const T* p, Out* out) {
  const ModelTerms<T> model = shapeModel(s, p);
  for (size_t i = 0; i < s.points.size(); ++i) {
    (*out)(i, shapeDistance(s, model, p, i) * s.weight);
  }
  (*out)(s.points.size(), (p[0] - s.startFov) / (START_SHARE * s.startFov));
  (*out)(s.points.size() + 1, (p[1] - s.startOffset) / (START_SHARE * s.startOffset));
}

struct ShapeFunctor : Eigen::DenseFunctor<double> {
  explicit ShapeFunctor(const ShapePoints& s)
      : Eigen::DenseFunctor<double>(kShapeParameters, static_cast<int>(s.points.size()) + 2),
        shape(s) {}
  int operator()(const InputType& x, ValueType& f) const {
    const auto put = [&](size_t i, double value) { f[static_cast<Eigen::Index>(i)] = value; };
    shapeResiduals(shape, x.data(), &put);
    return 0;
  }
  int df(const InputType& x, JacobianType& jacobian) const {
    ShapeDual d[kShapeParameters];
    for (int k = 0; k < kShapeParameters; ++k) d[k] = ShapeDual(x[k], kShapeParameters, k);
    const auto put = [&](size_t i, const ShapeDual& value) {
      for (int k = 0; k < kShapeParameters; ++k) {
        jacobian(static_cast<Eigen::Index>(i), k) = value.derivatives()[k];
      }
    };
    shapeResiduals(shape, d, &put);
    return 0;
  }
  const ShapePoints& shape;
};

// The points' RMS distance from the outline, pixels.
double shapeRms(const ShapePoints& s, const Eigen::VectorXd& x) {
  double sum = 0;
  const ModelTerms<double> model = shapeModel(s, x.data());
  for (size_t i = 0; i < s.points.size(); ++i) {
    const double d = shapeDistance(s, model, x.data(), i);
    sum += d * d;
  }
  return s.points.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.points.size()));
}

}  // namespace

BoxMeasure measureBoxShape(const FitProblem& problem, const Geometry& start) {
  BoxMeasure measure;
  if (problem.frameCount <= 0 || problem.width <= 0 || problem.rowCount <= 0 ||
      !(problem.sides.heightRows > 0) || !(start.fov > 0) || !(start.offset > 0)) {
    return measure;
  }
  ShapePoints shape;
  shape.problem = &problem;
  shape.distance = start.distance;
  shape.startFov = start.fov;
  shape.startOffset = start.offset;
  const int stride = std::max(1, static_cast<int>(problem.sides.heightRows) / kRowsPerFrame);
  const ModelTerms<double> model =
      modelTerms(horizontalFov(start.fov, problem.turned), start.distance, start.offset);
  const double width = static_cast<double>(problem.width);
  std::vector<PlanePoint> plane;
  std::vector<char> frameSeen(static_cast<size_t>(problem.frameCount), 0);
  for (const SidePoint& point : problem.sides.points) {
    if (point.row % stride != 0 || point.frame < 0 || point.frame >= problem.frameCount) continue;
    double s = 0, c = 0;
    frameTurn(point.frame, problem.frameCount, &s, &c);
    const double rho = modelRho(model, point.column, width);
    const double pixel = std::fabs(modelRho(model, point.column + 0.5, width) -
                                   modelRho(model, point.column - 0.5, width));
    if (!std::isfinite(rho) || !(pixel > 0)) continue;
    shape.points.push_back(point);
    shape.sinTheta.push_back(s);
    shape.cosTheta.push_back(c);
    shape.scale.push_back(1 / pixel);
    plane.push_back({rho * s, rho * c});
    frameSeen[static_cast<size_t>(point.frame)] = 1;
  }
  const RectangleFit rectangle = fitRectangle(plane);
  if (!rectangle.found) return measure;
  const double frames = static_cast<double>(std::count(frameSeen.begin(), frameSeen.end(), 1));
  const double perFrame = static_cast<double>(shape.points.size()) / std::max(1.0, frames);
  Eigen::VectorXd x(kShapeParameters);
  x << start.fov, start.offset, rectangle.centreX, rectangle.centreY, rectangle.turnRad,
      rectangle.halfX, rectangle.halfY;
  // A fit with the noise taken at its floor, then once more without the
  // points farther than kShapeKeep times the RMS (and a pixel) from the
  // sides, weighted with the noise found.
  double rms = NOISE_FLOOR_PIXELS;
  Eigen::MatrixXd jacobian;
  for (int round = 0; round < 2 && shape.points.size() >= RECTANGLE_MIN_POINTS; ++round) {
    shape.weight = 1 / (std::max(rms, NOISE_FLOOR_PIXELS) * std::sqrt(perFrame));
    ShapeFunctor functor(shape);
    Eigen::LevenbergMarquardt<ShapeFunctor> solver(functor);
    solver.setMaxfev(kShapeEvaluations);
    solver.minimize(x);
    rms = shapeRms(shape, x);
    if (round == 1) {
      jacobian.resize(functor.values(), kShapeParameters);
      functor.df(x, jacobian);
      break;
    }
    const double keep = std::max(1.0, kShapeKeep * rms);
    ShapePoints kept = shape;
    kept.points.clear();
    kept.sinTheta.clear();
    kept.cosTheta.clear();
    kept.scale.clear();
    const ModelTerms<double> keptModel = shapeModel(shape, x.data());
    for (size_t i = 0; i < shape.points.size(); ++i) {
      if (!(std::fabs(shapeDistance(shape, keptModel, x.data(), i)) <= keep)) continue;
      kept.points.push_back(shape.points[i]);
      kept.sinTheta.push_back(shape.sinTheta[i]);
      kept.cosTheta.push_back(shape.cosTheta[i]);
      kept.scale.push_back(shape.scale[i]);
    }
    shape = std::move(kept);
  }
  if (jacobian.rows() == 0) return measure;
  const Geometry g = {x[0], start.distance, x[1]};
  const double pitch = rowPitch(verticalFov(g.fov, problem.turned), g.distance, problem.rowCount);
  // The lengths' logarithms, their derivatives by the parameters, and their
  // covariance through the fit's (the height's rows' own uncertainty added).
  const double step = 1e-6 * g.fov;
  const double pitchAfter =
      rowPitch(verticalFov(g.fov + step, problem.turned), g.distance, problem.rowCount);
  Eigen::Matrix<double, 3, kShapeParameters> derivatives =
      Eigen::Matrix<double, 3, kShapeParameters>::Zero();
  derivatives(0, 5) = 1 / x[5];
  derivatives(1, 6) = 1 / x[6];
  derivatives(2, 0) = (std::log(pitchAfter) - std::log(pitch)) / step;
  const Eigen::Matrix<double, kShapeParameters, kShapeParameters> normal =
      jacobian.transpose() * jacobian;
  const Eigen::Matrix<double, kShapeParameters, kShapeParameters> covariance =
      normal.ldlt().solve(Eigen::Matrix<double, kShapeParameters, kShapeParameters>::Identity());
  Eigen::Matrix3d logCovariance = derivatives * covariance * derivatives.transpose();
  const double heightShare = problem.sides.heightSigmaRows / problem.sides.heightRows;
  logCovariance(2, 2) += heightShare * heightShare;
  double sideX = 2 * std::fabs(x[5]), sideY = 2 * std::fabs(x[6]);
  const bool swapped = (sideX >= sideY) != (problem.box.width >= problem.box.depth);
  if (swapped) std::swap(sideX, sideY);
  const int order[3] = {swapped ? 1 : 0, swapped ? 0 : 1, 2};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) measure.logCovariance[i][j] = logCovariance(order[i], order[j]);
  }
  measure.found = std::isfinite(pitch) && pitch > 0 && std::isfinite(sideX) &&
                  std::isfinite(sideY) && logCovariance.allFinite();
  measure.size = {sideX, sideY, problem.sides.heightRows * pitch};
  measure.rmsPixels = rms;
  return measure;
}
