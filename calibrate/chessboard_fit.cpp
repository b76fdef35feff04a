/*
 * Calibrates a pinhole camera with two radial distortion terms, and the axis of a turntable, from
 * the corners of a chessboard seen at known turns. fitChessboard drives the work: OpenCV gives a
 * camera and a pose per view, startAxis and startTranslation turn those into one axis and one
 * board pose at frame 0, and solveJoint refines 15 numbers over the kept views, a second time if
 * some views are left out. The starts are held in JointProblem and do not move during the solve;
 * the parameters are offsets from them or plain values. placeFit turns parameters and starts into
 * camera, axis and board pose, and must describe the same model as modelPixel. Residuals and start
 * poses are shared out among worker threads, each writing to places of its own.
 */
#include "calibrate/chessboard_fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <opencv2/calib3d.hpp>
#include <unsupported/Eigen/AutoDiff>
#include <unsupported/Eigen/LevenbergMarquardt>

#include "calibrate/point_workers.h"
#include "toolkit/processors.h"

namespace {

// The joint fit's parameters: the focal length, the principal point, k1, k2;
// the board's turn at frame 0 from its start (a quaternion's vector part,
// twice: radians for small turns) and its translation; the axis direction's
// tilt from its start along `side` and `depth`, and its point's shift along
// the same two directions.
constexpr int kParameters = 15;
constexpr double kPi = 3.14159265358979323846;
// The turn and the shift take three places each (5 to 7 and 8 to 10), which is why the numbering
// is set by hand there; the last place, kAxisDepth, is 14. This order is also that of
// ChessboardFit's parameters and covariance and of shiftedFit's `parameter`, so moving an entry
// changes what callers index.
enum {
  kFocal = 0,
  kCx,
  kCy,
  kK1,
  kK2,
  kTurn = 5,
  kShift = 8,
  kTiltSide = 11,
  kTiltDepth,
  kAxisSide,
  kAxisDepth
};
using Derivatives = Eigen::Matrix<double, kParameters, 1>;
using Dual = Eigen::AutoDiffScalar<Derivatives>;
using Parameters = Eigen::Matrix<double, kParameters, 1>;

// A bare vector, so that the same model code runs on plain doubles and on Dual, which carries the
// 15 derivatives along with the value.
template <typename T>
struct Triple {
  T x, y, z;
};

// Rodrigues' formula, with k the axis: v c + (k x v) s + k (k . v)(1 - c). It holds only for a k
// of length 1. The cosine and sine are plain doubles because a frame's turn is known, not fitted.
// Example: k = (0, 0, 1), v = (1, 0, 0), c = 0, s = 1 gives (0, 1, 0).
template <typename T>
Triple<T> rotated(const Triple<T>& v, const Triple<T>& k, double c, double s) {
  const T kv = k.x * v.x + k.y * v.y + k.z * v.z;
  const Triple<T> kxv = {k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
  return {v.x * c + kxv.x * s + k.x * kv * (1 - c), v.y * c + kxv.y * s + k.y * kv * (1 - c),
          v.z * c + kxv.z * s + k.z * kv * (1 - c)};
}

Eigen::Vector3d eig(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 vec(const Eigen::Vector3d& v) { return {v.x(), v.y(), v.z()}; }

// The rotation about unit axis `k` by `angle` radians.
Eigen::Matrix3d axisTurn(const Eigen::Vector3d& k, double angle) {
  return Eigen::AngleAxisd(angle, k).toRotationMatrix();
}

// What stays fixed in the joint fit: the starts the parameters move from,
// and every view's corners with its turn.
struct JointProblem {
  const BoardViews* views = nullptr;
  PointWorkers* workers = nullptr;  // the views' residuals are shared out among them
  // Indices into views->corners. A view's residual rows follow from its place in this list, not
  // from its own index.
  std::vector<int> kept;            // views in the fit
  Eigen::Matrix3d startTurn = Eigen::Matrix3d::Identity();
  // startAxis sets these: three unit vectors at right angles to one another, and the axis's point
  // nearest the camera centre.
  Eigen::Vector3d startDirection, side, depth, startPoint;
  std::vector<Vec3> boardCorners;  // the board's corners in its frame, numbered as the views'
};

// The pixel where the model puts corner `corner` of a view turned by
// (cosTurn, sinTurn).
template <typename T>
void modelPixel(const JointProblem& problem, const T* p, size_t corner, double cosTurn,
                double sinTurn, T* u, T* v) {
  using std::sqrt;
  // The start turn is applied in plain doubles, so no derivatives are carried through this
  // product; only the small turn after it depends on the parameters.
  const Eigen::Vector3d y = problem.startTurn * eig(problem.boardCorners[corner]);
  // The quaternion (1, p / 2), with the division by n doing the normalising. Zero parameters give
  // the identity, and a parameter of 0.02 turns by 2 atan(0.01), very nearly 0.02 radians. Fitting
  // a small turn from a start keeps away from the half turn, which this form cannot reach.
  const T qx = p[kTurn] / 2.0, qy = p[kTurn + 1] / 2.0, qz = p[kTurn + 2] / 2.0;
  const T n = 1.0 + qx * qx + qy * qy + qz * qz;
  const T r00 = (1.0 + qx * qx - qy * qy - qz * qz) / n, r01 = 2.0 * (qx * qy - qz) / n,
          r02 = 2.0 * (qx * qz + qy) / n;
  const T r10 = 2.0 * (qx * qy + qz) / n, r11 = (1.0 - qx * qx + qy * qy - qz * qz) / n,
          r12 = 2.0 * (qy * qz - qx) / n;
  const T r20 = 2.0 * (qx * qz - qy) / n, r21 = 2.0 * (qy * qz + qx) / n,
          r22 = (1.0 - qx * qx - qy * qy + qz * qz) / n;
  const Triple<T> atZero = {r00 * y.x() + r01 * y.y() + r02 * y.z() + p[kShift],
                            r10 * y.x() + r11 * y.y() + r12 * y.z() + p[kShift + 1],
                            r20 * y.x() + r21 * y.y() + r22 * y.z() + p[kShift + 2]};
  const Eigen::Vector3d& d0 = problem.startDirection;
  const Eigen::Vector3d& e1 = problem.side;
  const Eigen::Vector3d& e2 = problem.depth;
  const T dx = d0.x() + p[kTiltSide] * e1.x() + p[kTiltDepth] * e2.x();
  const T dy = d0.y() + p[kTiltSide] * e1.y() + p[kTiltDepth] * e2.y();
  const T dz = d0.z() + p[kTiltSide] * e1.z() + p[kTiltDepth] * e2.z();
  // The tilts are added at right angles to a unit vector, which lengthens it, and rotated() needs
  // length 1.
  const T length = sqrt(dx * dx + dy * dy + dz * dz);
  const Triple<T> direction = {dx / length, dy / length, dz / length};
  const Eigen::Vector3d& a0 = problem.startPoint;
  // The point moves only across the start direction. A shift along the axis would change no pixel,
  // and as a parameter it would leave the normal equations singular.
  const Triple<T> point = {a0.x() + p[kAxisSide] * e1.x() + p[kAxisDepth] * e2.x(),
                           a0.y() + p[kAxisSide] * e1.y() + p[kAxisDepth] * e2.y(),
                           a0.z() + p[kAxisSide] * e1.z() + p[kAxisDepth] * e2.z()};
  // The axis does not pass through the camera centre, so the corner is taken relative to a point
  // on the axis, turned, and moved back.
  const Triple<T> fromAxis = {atZero.x - point.x, atZero.y - point.y, atZero.z - point.z};
  const Triple<T> turned = rotated(fromAxis, direction, cosTurn, sinTurn);
  const T x = (turned.x + point.x) / (turned.z + point.z);
  const T yy = (turned.y + point.y) / (turned.z + point.z);
  // The distortion works on the picture plane at depth 1, before the focal length. Example: x =
  // 0.5, yy = 0, k1 = -0.1 and k2 = 0 give r2 = 0.25 and radial = 0.975; with a focal length of
  // 1000 and cx = 640, u is 1127.5.
  const T r2 = x * x + yy * yy;
  const T radial = 1.0 + p[kK1] * r2 + p[kK2] * r2 * r2;
  *u = p[kFocal] * x * radial + p[kCx];
  *v = p[kFocal] * yy * radial + p[kCy];
}

// The least-squares problem as Eigen's solver takes it. The number of rows is fixed from `kept` at
// construction, so a change of `kept` needs a new functor.
struct JointFunctor : Eigen::DenseFunctor<double> {
  JointFunctor(const JointProblem& p, size_t corners)
      : Eigen::DenseFunctor<double>(kParameters, static_cast<int>(2 * corners * p.kept.size())),
        problem(p) {}

  // The residuals of the kept views first .. last - 1: every view has the
  // same corners, so its rows start at a place of their own, and a view's
  // rows are the same whichever worker makes them.
  template <typename T, typename Put>
  void residuals(const T* p, size_t first, size_t last, const Put& put) const {
    const BoardViews& views = *problem.views;
    const size_t corners = views.corners[static_cast<size_t>(problem.kept[0])].size();
    // Two rows a corner: with 54 corners a view, a chunk that begins at kept view 4 begins at row
    // 432.
    Eigen::Index row = static_cast<Eigen::Index>(2 * corners * first);
    for (size_t k = first; k < last; ++k) {
      const int view = problem.kept[k];
      const double turn = frameTurnRad(views.frames[static_cast<size_t>(view)], views.frameCount);
      const double c = std::cos(turn), s = std::sin(turn);
      const std::vector<BoardPixel>& seen = views.corners[static_cast<size_t>(view)];
      // Inside this loop k is the corner, no longer the place in `kept`.
      for (size_t k = 0; k < seen.size(); ++k) {
        T u, v;
        modelPixel(problem, p, k, c, s, &u, &v);
        put(row++, u - seen[k].u);
        put(row++, v - seen[k].v);
      }
    }
  }

  // job(first, last) over the kept views, on the workers.
  template <typename Job>
  void overViews(const Job& job) const {
    problem.workers->runChunks(problem.kept.size(), VIEW_CHUNK, job);
  }

  // The workers write to separate rows of f, so no lock is needed. Returning 0 lets the solver go
  // on; a negative value would stop it.
  int operator()(const InputType& x, ValueType& f) const {
    overViews([&](size_t first, size_t last) {
      residuals(x.data(), first, last, [&](Eigen::Index i, const double& r) { f[i] = r; });
    });
    return 0;
  }

  int df(const InputType& x, JacobianType& jacobian) const {
    Dual d[kParameters];
    // Each parameter is seeded with derivative 1 with respect to itself and 0 to the others, so
    // the residuals come out with their exact row of the Jacobian. The workers only read d.
    for (int k = 0; k < kParameters; ++k) d[k] = Dual(x[k], kParameters, k);
    overViews([&](size_t first, size_t last) {
      residuals(d, first, last, [&](Eigen::Index i, const Dual& r) {
        for (int k = 0; k < kParameters; ++k) jacobian(i, k) = r.derivatives()[k];
      });
    });
    return 0;
  }

  // Views a worker takes at a time.
  static constexpr size_t VIEW_CHUNK = 4;

  const JointProblem& problem;
};

// For an even count this is the upper of the two middle values: 3 for {1, 2, 3, 4}. No values give
// 0.
double median(const std::vector<double>& values) {
  if (values.empty()) return 0;
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  return sorted[sorted.size() / 2];
}

// Row by row with the column running fastest. The corners of the views and
// JointProblem::boardCorners are paired with these by index alone, so the three orders must agree.
std::vector<cv::Point3f> boardObject(const BoardSize& board) {
  std::vector<cv::Point3f> points;
  for (int r = 0; r < board.rows; ++r) {
    for (int c = 0; c < board.columns; ++c) {
      const Vec3 p = boardPoint(board, c, r);
      points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y), 0.0f);
    }
  }
  return points;
}

std::vector<cv::Point2f> viewPixels(const std::vector<BoardPixel>& corners) {
  std::vector<cv::Point2f> points;
  for (const BoardPixel& p : corners) {
    points.emplace_back(static_cast<float>(p.u), static_cast<float>(p.v));
  }
  return points;
}

// at<double> reads the stored bytes without converting them, so m must be a 3 x 3 matrix of
// doubles.
Eigen::Matrix3d eigenMatrix(const cv::Mat& m) {
  Eigen::Matrix3d result;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) result(r, c) = m.at<double>(r, c);
  }
  return result;
}

// The view whose corners span the largest box in the picture: the board
// seen most squarely, the reference the axis's start is taken against.
size_t squarestView(const BoardViews& views) {
  size_t best = 0;
  // Below any real area, so that the first view is taken even if its box is flat. The strict
  // comparison keeps the earlier of equal views, and startAxis and startTranslation, which each
  // ask, get the same reference.
  double bestArea = -1;
  for (size_t i = 0; i < views.corners.size(); ++i) {
    double u0 = 1e30, u1 = -1e30, v0 = 1e30, v1 = -1e30;
    for (const BoardPixel& p : views.corners[i]) {
      u0 = std::min(u0, p.u);
      u1 = std::max(u1, p.u);
      v0 = std::min(v0, p.v);
      v1 = std::max(v1, p.v);
    }
    if ((u1 - u0) * (v1 - v0) > bestArea) {
      bestArea = (u1 - u0) * (v1 - v0);
      best = i;
    }
  }
  return best;
}

// One pose for each view, by the view's index, also for those calibrateCamera did not take; each
// leads from the board's frame to the camera's.
struct StartPoses {
  std::vector<Eigen::Matrix3d> rotation;
  std::vector<Eigen::Vector3d> translation;
};

// The camera from calibrateCamera on up to FIT_START_VIEWS views, then every
// view's pose by solvePnP with it. Its steps are solved by LU rather than by
// SVD: the normal equations of a few hundred unknowns are well posed here,
// the start ends where it did, and the SVD took most of the calibration's
// time.
bool startCamera(const BoardViews& views, double startFocal, PointWorkers* workers, Parameters* p,
                 StartPoses* poses, double* rms) {
  const std::vector<cv::Point3f> object = boardObject(views.board);
  std::vector<std::vector<cv::Point3f>> objects;
  std::vector<std::vector<cv::Point2f>> pixels;
  const size_t count = views.corners.size();
  const size_t taken = std::min(count, FIT_START_VIEWS);
  for (size_t k = 0; k < taken; ++k) {
    objects.push_back(object);
    // Spreads the picks over the views: of 72 views, 10 are taken as 0, 7, 14, 21, 28, 36, 43, 50,
    // 57 and 64. With 10 or fewer, k * count / taken is k itself.
    pixels.push_back(viewPixels(views.corners[k * count / taken]));
  }
  // Pixel centres count from 0, so the middle of a picture 1280 wide is 639.5.
  cv::Mat matrix = (cv::Mat_<double>(3, 3) << startFocal, 0, (views.width - 1) / 2.0, 0, startFocal,
                    (views.height - 1) / 2.0, 0, 0, 1);
  cv::Mat distortion = cv::Mat::zeros(5, 1, CV_64F);
  std::vector<cv::Mat> rvecs, tvecs;
  // The flags hold OpenCV's camera to the joint model: the guess has fx = fy and the fixed ratio
  // keeps it so, while the tangential terms and k3 stay 0. One focal length and the first two
  // distortion values therefore carry over whole.
  const int flags = cv::CALIB_USE_INTRINSIC_GUESS | cv::CALIB_FIX_ASPECT_RATIO |
                    cv::CALIB_ZERO_TANGENT_DIST | cv::CALIB_FIX_K3 | cv::CALIB_USE_LU;
  *rms = cv::calibrateCamera(
      objects, pixels, cv::Size(views.width, views.height), matrix, distortion, rvecs, tvecs, flags,
      cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 100, 1e-12));
  if (!std::isfinite(*rms)) return false;
  // Zero is the right start for the turn, the tilts and the axis's shifts, being offsets from
  // JointProblem's starts. The board's translation is filled in by fitChessboard once the axis is
  // known.
  p->setZero();
  (*p)[kFocal] = matrix.at<double>(0, 0);
  (*p)[kCx] = matrix.at<double>(0, 2);
  (*p)[kCy] = matrix.at<double>(1, 2);
  (*p)[kK1] = distortion.at<double>(0);
  (*p)[kK2] = distortion.at<double>(1);
  // Each view's pose on the workers; then, in view order, the first that
  // failed or threw ends the start as it would have alone.
  poses->rotation.assign(count, Eigen::Matrix3d::Identity());
  poses->translation.assign(count, Eigen::Vector3d::Zero());
  // Chars rather than bools: vector<bool> packs neighbours into one byte, which threads could not
  // write at the same time.
  std::vector<char> solved(count, 0);
  std::vector<std::exception_ptr> thrown(count);
  workers->runChunks(count, 1, [&](size_t first, size_t last) {
    for (size_t i = first; i < last; ++i) {
      try {
        cv::Mat rvec, tvec, rotation;
        if (!cv::solvePnP(object, viewPixels(views.corners[i]), matrix, distortion, rvec, tvec)) {
          continue;
        }
        cv::Rodrigues(rvec, rotation);
        poses->rotation[i] = eigenMatrix(rotation);
        poses->translation[i] = {tvec.at<double>(0), tvec.at<double>(1), tvec.at<double>(2)};
        solved[i] = 1;
      } catch (...) {
        // Kept until the workers are done and then thrown again on the calling thread, where
        // fitChessboard's handler for cv::Exception can report it.
        thrown[i] = std::current_exception();
      }
    }
  });
  for (size_t i = 0; i < count; ++i) {
    if (thrown[i]) std::rethrow_exception(thrown[i]);
    if (!solved[i]) return false;
  }
  return true;
}

// The axis's start from the views' poses against the squarest view's: the
// direction from their relative turns over the frames' known turns, the
// point from t_i - A_i t_ref = (I - A_i) point, held to the plane across the
// direction through the camera centre; then the board's pose at frame 0.
bool startAxis(const BoardViews& views, const StartPoses& poses, JointProblem* problem,
               std::string* error) {
  const size_t ref = squarestView(views);
  const double refTurn = frameTurnRad(views.frames[ref], views.frameCount);
  Eigen::Vector3d sum = Eigen::Vector3d::Zero();
  double weight = 0;
  std::vector<Eigen::Matrix3d> relative(poses.rotation.size());
  for (size_t i = 0; i < poses.rotation.size(); ++i) {
    // Takes camera coordinates at the reference view to those at view i: a turn about the table's
    // axis by the difference of the two frames' turns.
    relative[i] = poses.rotation[i] * poses.rotation[ref].transpose();
    // Wrapped to within half a turn because AngleAxisd gives angles from 0 to pi: 340 degrees
    // becomes -20. Such a view's turn is found as 20 degrees about the opposite axis, and the
    // negative delta flips it back, so the views add up along one direction. Larger turns, which
    // fix the axis better, weigh more.
    const double delta =
        std::remainder(frameTurnRad(views.frames[i], views.frameCount) - refTurn, 2 * kPi);
    const Eigen::AngleAxisd turn(relative[i]);
    sum += delta * turn.angle() * turn.axis();
    weight += delta * delta;
  }
  if (weight <= 0 || sum.norm() == 0) {
    *error = "the board's views all stand at one turn of the table: the axis is not fixed";
    return false;
  }
  const Eigen::Vector3d direction = sum.normalized();
  // I - A_i is zero along the axis, so its sums alone could not be solved. This term adds the
  // equation direction . point = 0, which picks one point of the line.
  Eigen::Matrix3d normal = direction * direction.transpose();
  Eigen::Vector3d right = Eigen::Vector3d::Zero();
  for (size_t i = 0; i < relative.size(); ++i) {
    const Eigen::Matrix3d m = Eigen::Matrix3d::Identity() - relative[i];
    normal += m.transpose() * m;
    right += m.transpose() * (poses.translation[i] - relative[i] * poses.translation[ref]);
  }
  const Eigen::Vector3d point = normal.fullPivLu().solve(right);
  if (!point.allFinite()) {
    *error = "the board's views do not fix the turntable's axis";
    return false;
  }
  problem->startDirection = direction;
  problem->startPoint = point - point.dot(direction) * direction;
  // The optical axis with its part along the turntable's axis taken off. Where the two are almost
  // parallel nothing is left to normalise, and the camera's x axis stands in.
  Eigen::Vector3d depth = Eigen::Vector3d::UnitZ() - direction.z() * direction;
  if (depth.norm() < 1e-6) depth = Eigen::Vector3d::UnitX() - direction.x() * direction;
  problem->depth = depth.normalized();
  problem->side = direction.cross(problem->depth);
  // The reference view's pose turned back by its own turn gives the board's rotation at frame 0.
  const Eigen::Matrix3d back = axisTurn(direction, -refTurn);
  problem->startTurn = back * poses.rotation[ref];
  problem->startPoint = problem->startPoint;
  // The translation is a parameter: its start goes into the parameters.
  return true;
}

// Undoes what boardPoseAt does: the reference translation is turned back about the axis's point,
// not about the camera centre. Needs the direction and point that startAxis has set.
Eigen::Vector3d startTranslation(const BoardViews& views, const StartPoses& poses,
                                 const JointProblem& problem) {
  const size_t ref = squarestView(views);
  const double refTurn = frameTurnRad(views.frames[ref], views.frameCount);
  const Eigen::Matrix3d back = axisTurn(problem.startDirection, -refTurn);
  return back * (poses.translation[ref] - problem.startPoint) + problem.startPoint;
}

// Every view's RMS corner distance with parameters p.
std::vector<double> viewRms(const JointProblem& problem, const Parameters& p) {
  const BoardViews& views = *problem.views;
  // Covers the views left out of the fit too, since viewRmsPixels is given for all views.
  std::vector<double> rms(views.corners.size(), 0);
  for (size_t view = 0; view < views.corners.size(); ++view) {
    const double turn = frameTurnRad(views.frames[view], views.frameCount);
    const double c = std::cos(turn), s = std::sin(turn);
    double sum = 0;
    const std::vector<BoardPixel>& seen = views.corners[view];
    for (size_t k = 0; k < seen.size(); ++k) {
      double u, v;
      modelPixel(problem, p.data(), k, c, s, &u, &v);
      // The squared distance of a corner, both coordinates together: misses of 0.3 and 0.4 pixels
      // count as 0.5.
      sum += (u - seen[k].u) * (u - seen[k].u) + (v - seen[k].v) * (v - seen[k].v);
    }
    rms[view] = seen.empty() ? 0 : std::sqrt(sum / static_cast<double>(seen.size()));
  }
  return rms;
}

// Starts from *p and leaves the result there, so a second call goes on from the first solution.
// The functor is made anew each time because `kept` may have shrunk.
void solveJoint(const JointProblem& problem, size_t corners, Parameters* p) {
  JointFunctor functor(problem, corners);
  Eigen::LevenbergMarquardt<JointFunctor> solver(functor);
  solver.setMaxfev(200);
  solver.setXtol(1e-12);
  solver.setFtol(1e-14);
  // The functor's input type has a dynamic size, so the fixed-size parameters are copied in and
  // out.
  Eigen::VectorXd x = *p;
  solver.minimize(x);
  *p = x;
}

// The camera, axis and board0 of parameters p from the fit's starts.
void placeFit(const Parameters& p, ChessboardFit* fit) {
  // fit->start must be filled before this is called. The camera's width and height are not
  // touched.
  const JointStart& start = fit->start;
  PinholeCamera& camera = fit->camera;
  camera.fx = camera.fy = p[kFocal];
  camera.cx = p[kCx];
  camera.cy = p[kCy];
  camera.k1 = p[kK1];
  camera.k2 = p[kK2];
  const Eigen::Vector3d side = eig(start.side), depth = eig(start.depth);
  const Eigen::Vector3d direction =
      (eig(start.direction) + p[kTiltSide] * side + p[kTiltDepth] * depth).normalized();
  const Eigen::Vector3d point = eig(start.point) + p[kAxisSide] * side + p[kAxisDepth] * depth;
  fit->axis.direction = vec(direction);
  // Slides the point along the axis to the one nearest the camera centre; the line, and so each
  // turn about it, stays the same.
  fit->axis.point = vec(point - point.dot(direction) * direction);
  Eigen::Matrix3d startTurn;
  for (int k = 0; k < 9; ++k) startTurn(k / 3, k % 3) = start.turn[k];
  // The same quaternion as in modelPixel, (1, p / 2) made unit length, applied after the start
  // turn. A change to one needs the same change in the other.
  const Eigen::Matrix3d turn =
      Eigen::Quaterniond(1, p[kTurn] / 2, p[kTurn + 1] / 2, p[kTurn + 2] / 2)
          .normalized()
          .toRotationMatrix() *
      startTurn;
  for (int k = 0; k < 9; ++k) fit->board0.rotation[k] = turn(k / 3, k % 3);
  fit->board0.translation = {p[kShift], p[kShift + 1], p[kShift + 2]};
}

}  // namespace

Vec3 boardPoint(const BoardSize& board, int column, int row) {
  return {column * board.square, row * board.square, 0};
}

Vec3 cameraFromBoard(const BoardPose& pose, const Vec3& point) {
  const double* r = pose.rotation;
  return {r[0] * point.x + r[1] * point.y + r[2] * point.z + pose.translation.x,
          r[3] * point.x + r[4] * point.y + r[5] * point.z + pose.translation.y,
          r[6] * point.x + r[7] * point.y + r[8] * point.z + pose.translation.z};
}

// A corner b stands at A (R0 b + t0 - point) + point, so the rotation is A R0 and the translation
// A (t0 - point) + point.
BoardPose boardPoseAt(const ChessboardFit& fit, int frame, int frameCount) {
  const Eigen::Matrix3d turn = axisTurn(eig(fit.axis.direction), frameTurnRad(frame, frameCount));
  Eigen::Matrix3d r0;
  for (int k = 0; k < 9; ++k) r0(k / 3, k % 3) = fit.board0.rotation[k];
  const Eigen::Matrix3d r = turn * r0;
  const Eigen::Vector3d point = eig(fit.axis.point);
  BoardPose pose;
  for (int k = 0; k < 9; ++k) pose.rotation[k] = r(k / 3, k % 3);
  pose.translation = vec(turn * (eig(fit.board0.translation) - point) + point);
  return pose;
}

bool fitChessboard(const BoardViews& views, double startFocal, ChessboardFit* fit,
                   std::string* error) {
  *fit = ChessboardFit();
  if (views.corners.empty()) {
    *error = "no views of the board";
    return false;
  }
  // Declared before the problem that points to it, and used by both the start and the joint fit.
  PointWorkers workers(usableProcessorCount());
  JointProblem problem;
  problem.views = &views;
  problem.workers = &workers;
  for (int r = 0; r < views.board.rows; ++r) {
    for (int c = 0; c < views.board.columns; ++c) {
      problem.boardCorners.push_back(boardPoint(views.board, c, r));
    }
  }
  Parameters p;
  StartPoses poses;
  try {
    if (!startCamera(views, startFocal, &workers, &p, &poses, &fit->startRmsPixels)) {
      *error = "OpenCV's calibrateCamera found no camera for the board's views";
      return false;
    }
  } catch (const cv::Exception& e) {
    // OpenCV's text can run over several lines, and *error is to be one. Without a line break,
    // find gives npos and the whole text is kept.
    const std::string what = e.what();
    *error = "OpenCV's calibration failed: " + what.substr(0, what.find('\n'));
    return false;
  }
  if (!startAxis(views, poses, &problem, error)) return false;
  const Eigen::Vector3d t0 = startTranslation(views, poses, problem);
  for (int k = 0; k < 3; ++k) p[kShift + k] = t0[k];

  const size_t corners = problem.boardCorners.size();
  for (size_t v = 0; v < views.corners.size(); ++v) problem.kept.push_back(static_cast<int>(v));
  solveJoint(problem, corners, &p);
  // Views the fit misses by far (a board found in a wrong place) are left out once.
  std::vector<double> rms = viewRms(problem, p);
  // With a median of 0.1 pixels the limit is 1, the fixed floor; with a median of 0.4 it is 2.
  const double limit = std::max(VIEW_MAX_RMS_PIXELS, VIEW_MAX_RMS_SHARE * median(rms));
  std::vector<int> kept;
  for (size_t v = 0; v < rms.size(); ++v) {
    if (rms[v] <= limit) kept.push_back(static_cast<int>(v));
  }
  // With finite distances the median view itself is within the limit, so `kept` is empty only
  // where they are not finite; the first fit then stands.
  if (kept.size() != problem.kept.size() && !kept.empty()) {
    problem.kept = kept;
    solveJoint(problem, corners, &p);
    rms = viewRms(problem, p);
  }

  // Made after `kept` is final, so that residuals and Jacobian belong to the views of the last
  // solve.
  JointFunctor functor(problem, corners);
  Eigen::VectorXd x = p;
  Eigen::VectorXd residuals(functor.values());
  Eigen::MatrixXd jacobian(functor.values(), kParameters);
  functor(x, residuals);
  functor.df(x, jacobian);
  const double squares = residuals.squaredNorm();
  // Residuals less parameters: 40 views of 54 corners give 4320 - 15 = 4305. Squares over this is
  // the variance of one pixel coordinate, which scales the inverse of the normal matrix.
  const double dof = static_cast<double>(functor.values() - kParameters);
  const Eigen::Matrix<double, kParameters, kParameters> normal = jacobian.transpose() * jacobian;
  const Eigen::FullPivLU<Eigen::Matrix<double, kParameters, kParameters>> lu(normal);
  Eigen::Matrix<double, kParameters, kParameters> covariance;
  // Where no covariance can be had, the NANs pass into the sigmas and make `finite` false at the
  // end.
  covariance.setConstant(NAN);
  if (dof > 0 && lu.isInvertible()) covariance = lu.inverse() * (squares / dof);

  JointStart& start = fit->start;
  for (int k = 0; k < 9; ++k) start.turn[k] = problem.startTurn(k / 3, k % 3);
  start.direction = vec(problem.startDirection);
  start.side = vec(problem.side);
  start.depth = vec(problem.depth);
  start.point = vec(problem.startPoint);
  fit->parameters.assign(p.data(), p.data() + kParameters);
  // Eigen stores by columns and the header promises rows; a covariance is symmetric, so the two
  // agree up to rounding.
  fit->covariance.assign(covariance.data(), covariance.data() + kParameters * kParameters);
  fit->camera.width = views.width;
  fit->camera.height = views.height;
  placeFit(p, fit);

  const auto sigma = [&](int k) { return std::sqrt(covariance(k, k)); };
  const double degrees = 180 / kPi;
  // In the order of FitUncertainty's members, where the shifts come before the tilts, unlike in
  // the enum. The tilts are in radians for small angles: 0.001 becomes 0.057 degrees.
  fit->sigma = {sigma(kFocal),
                sigma(kCx),
                sigma(kCy),
                sigma(kK1),
                sigma(kK2),
                sigma(kAxisSide),
                sigma(kAxisDepth),
                sigma(kTiltSide) * degrees,
                sigma(kTiltDepth) * degrees};
  double cornerSquares = 0;
  size_t cornerCount = 0;
  for (int v : problem.kept) {
    // A view's rms squared times its corners gives back its sum of squares, so views are pooled by
    // corner: two of 54 corners at 0.1 and 0.3 pixels give 0.224, not 0.2.
    cornerSquares += rms[static_cast<size_t>(v)] * rms[static_cast<size_t>(v)] *
                     static_cast<double>(views.corners[static_cast<size_t>(v)].size());
    cornerCount += views.corners[static_cast<size_t>(v)].size();
  }
  fit->rmsPixels = std::sqrt(cornerSquares / static_cast<double>(cornerCount));
  fit->views = problem.kept;
  fit->viewRmsPixels = rms;
  const FitUncertainty& s = fit->sigma;
  // The sigmas are square roots and so never negative; no two can cancel, and one that is not
  // finite spoils the sum.
  fit->finite = p.allFinite() && std::isfinite(s.focal + s.cx + s.cy + s.k1 + s.k2 + s.axisSide +
                                               s.axisDepth + s.tiltSideDeg + s.tiltDepthDeg);
  if (!fit->finite) *error = "the joint fit of the camera and the axis ended without finite values";
  return fit->finite;
}

// `parameter` is a place from 0 to 14 in the enum's order, and `step` is in that parameter's own
// unit. The copy keeps the unshifted `parameters`, so shifting the result again starts from the
// original values and does not add up.
ChessboardFit shiftedFit(const ChessboardFit& fit, int parameter, double step) {
  ChessboardFit shifted = fit;
  Parameters p;
  for (int k = 0; k < kParameters; ++k) p[k] = fit.parameters[static_cast<size_t>(k)];
  p[parameter] += step;
  placeFit(p, &shifted);
  return shifted;
}
