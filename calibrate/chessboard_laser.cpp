/*
 * Finds the laser's plane in camera coordinates from the stripe centres seen on a calibrated
 * chessboard, and estimates how far that plane may be off. Each stripe centre is sent as a ray
 * onto its frame's board, which gives points in space; a plane drawn from random triples picks the
 * inliers and least squares refines it. Leaving out one frame at a time gives the plane's own
 * uncertainty, and moving the chessboard fit's parameters one by one adds the share of the poses.
 * That last step needs the same points in the same order as the plane fit, because inliers are
 * marked by index.
 */
#include "calibrate/chessboard_laser.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <map>

#include "calibrate/point_workers.h"
#include "toolkit/processors.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

Eigen::Vector3d eig(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 vec(const Eigen::Vector3d& v) { return {v.x(), v.y(), v.z()}; }

// The moments of a set of points, from which their least-squares plane comes.
struct Moments {
  double count = 0;
  Eigen::Vector3d sum = Eigen::Vector3d::Zero();
  // Taken about the origin, not the mean, so that sets can be added and subtracted without going
  // back to their points; planeOf takes the mean out.
  Eigen::Matrix3d products = Eigen::Matrix3d::Zero();
  void add(const Eigen::Vector3d& p) {
    count += 1;
    sum += p;
    products += p * p.transpose();
  }
  // Subtracts sums instead of adding up the remaining points again, so leaving out a frame costs
  // the same however many points there are. The part must have been added to these moments before.
  Moments without(const Moments& part) const {
    Moments m;
    m.count = count - part.count;
    m.sum = sum - part.sum;
    m.products = products - part.products;
    return m;
  }
};

// The points p with normal.dot(p) equal to offset. The normal has unit length, so normal.dot(p) -
// offset is a signed distance, positive on the side the normal points to.
struct Plane {
  Eigen::Vector3d normal = Eigen::Vector3d::UnitZ();
  double offset = 0;
};

// The least-squares plane of the moments, its normal oriented as `towards`.
Plane planeOf(const Moments& m, const Eigen::Vector3d& towards) {
  const Eigen::Vector3d centre = m.sum / m.count;
  // The mean of p p^T less the centre's own product is the covariance about the centre. The count
  // must not be zero; callers ask for at least 3 points first.
  const Eigen::Matrix3d scatter = m.products / m.count - centre * centre.transpose();
  const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(scatter);
  Plane plane;
  // Eigen sorts the eigenvalues in increasing order, so column 0 is the direction in which the
  // points spread least.
  plane.normal = solver.eigenvectors().col(0);
  // An eigenvector's sign is arbitrary; without this, two nearly equal planes could come out with
  // opposite normals and their difference would be near 2 instead of near 0.
  if (plane.normal.dot(towards) < 0) plane.normal = -plane.normal;
  plane.offset = plane.normal.dot(centre);
  return plane;
}

// The median absolute distance, scaled by 1.4826 to match the standard deviation of normally
// distributed errors, so that a minority of outliers barely moves it. For -1, 2, -3, 4 it takes
// the element at index 2 of the sorted 1, 2, 3, 4, which is 3, and gives 4.4478. The list must not
// be empty.
double robustSpread(const std::vector<double>& distances) {
  std::vector<double> a(distances.size());
  for (size_t i = 0; i < a.size(); ++i) a[i] = std::fabs(distances[i]);
  std::nth_element(a.begin(), a.begin() + a.size() / 2, a.end());
  return 1.4826 * a[a.size() / 2];
}

std::vector<double> distancesFrom(const Plane& plane, const std::vector<Eigen::Vector3d>& points) {
  std::vector<double> d(points.size());
  for (size_t i = 0; i < points.size(); ++i) d[i] = plane.normal.dot(points[i]) - plane.offset;
  return d;
}

// Samples a worker takes at a time.
constexpr size_t LASER_SAMPLE_CHUNK = 25;

// The plane through three points whose median squared distance over all is
// least, over LASER_SAMPLES triples drawn by a fixed generator (the first of
// equal ones). The triples are drawn first, in order; their medians are
// taken on the workers, each chunk of samples with a buffer of its own.
Plane leastMedianPlane(const std::vector<Eigen::Vector3d>& points) {
  uint64_t state = 0x9e3779b97f4a7c15ULL;
  const auto draw = [&](size_t n) {
    // The unsigned product wraps modulo 2^64 as intended. The draw uses the high bits, since the
    // low bits of such a generator repeat after short periods.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<size_t>((state >> 33) % n);
  };
  const size_t samples = static_cast<size_t>(LASER_SAMPLES);
  std::vector<Plane> planes(samples);
  std::vector<char> drawn(samples, 0);
  for (size_t sample = 0; sample < samples; ++sample) {
    // Separate declarators are evaluated left to right, so the draws have a fixed order; as
    // arguments of one call they would not.
    const size_t a = draw(points.size()), b = draw(points.size()), c = draw(points.size());
    const Eigen::Vector3d n = (points[b] - points[a]).cross(points[c] - points[a]);
    // A repeated index or three points on a line give no plane. The sample is skipped but has used
    // its three draws, so later triples do not depend on it.
    if (a == b || b == c || a == c || !(n.norm() > 0)) continue;
    planes[sample].normal = n.normalized();
    planes[sample].offset = planes[sample].normal.dot(points[a]);
    drawn[sample] = 1;
  }
  const size_t chunks = (samples + LASER_SAMPLE_CHUNK - 1) / LASER_SAMPLE_CHUNK;
  std::vector<std::vector<double>> buffers(chunks, std::vector<double>(points.size()));
  std::vector<double> medians(samples, INFINITY);
  PointWorkers workers(std::min(usableProcessorCount(), chunks));
  workers.runChunks(samples, LASER_SAMPLE_CHUNK, [&](size_t first, size_t last) {
    // A chunk starts at a multiple of the chunk size, so the division gives each its own buffer:
    // with 25 a chunk, the one starting at sample 50 uses buffer 2.
    std::vector<double>& squares = buffers[first / LASER_SAMPLE_CHUNK];
    for (size_t sample = first; sample < last; ++sample) {
      if (!drawn[sample]) continue;
      const Plane& plane = planes[sample];
      for (size_t i = 0; i < points.size(); ++i) {
        const double d = plane.normal.dot(points[i]) - plane.offset;
        squares[i] = d * d;
      }
      std::nth_element(squares.begin(), squares.begin() + squares.size() / 2, squares.end());
      medians[sample] = squares[squares.size() / 2];
    }
  });
  Plane best;
  double bestMedian = INFINITY;
  for (size_t sample = 0; sample < samples; ++sample) {
    if (drawn[sample] && medians[sample] < bestMedian) {
      bestMedian = medians[sample];
      best = planes[sample];
    }
  }
  return best;
}

// Where the ray of pixel (u, v) meets the board of `pose`: in camera
// coordinates and in the board's. False where the pixel has no ray or the
// ray misses the board's plane in front of the camera.
bool boardRayPoint(const PinholeCamera& camera, const BoardPose& pose, double u, double v,
                   Vec3* point, Vec3* onBoard) {
  const double* r = pose.rotation;
  const Vec3 normal = {r[2], r[5], r[8]};  // the board's z in camera coordinates
  Vec3 ray;
  if (!cameraFromPixel(camera, u, v, &ray)) return false;
  const double along = dot(normal, ray);
  // Refuses a ray practically parallel to the board, where the division below would blow up;
  // written as a negated comparison so that NaN is refused too.
  if (!(std::fabs(along) > 1e-9 * norm(ray))) return false;
  // The board's plane passes through the pose's translation, so t solves normal.dot(t * ray) =
  // normal.dot(translation).
  const double t = dot(normal, pose.translation) / along;
  if (!(t > 0)) return false;
  *point = t * ray;
  const Vec3 local = *point - pose.translation;
  // Into the board's frame: the rotation's transpose.
  *onBoard = {r[0] * local.x + r[3] * local.y + r[6] * local.z,
              r[1] * local.x + r[4] * local.y + r[7] * local.z,
              r[2] * local.x + r[5] * local.y + r[8] * local.z};
  return true;
}

}  // namespace

std::vector<PlanePoint3> boardLaserPoints(const BoardScan& scan, const BoardViews& views,
                                          const ChessboardFit& fit, bool evenOnly) {
  std::vector<PlanePoint3> points;
  const BoardSize& board = views.board;
  const double edge = LASER_EDGE_SQUARES * board.square;
  // The bounds count from the first inner corner and reach one square beyond the outer corners,
  // less the edge margin. With 9 columns of side 10, x may run from -10 + edge to 90 - edge.
  const double low = -board.square + edge;
  const double highX = board.columns * board.square - edge;
  const double highY = board.rows * board.square - edge;
  for (int view : fit.views) {
    const int frame = views.frames[static_cast<size_t>(view)];
    const BoardPose pose = boardPoseAt(fit, frame, views.frameCount);
    for (const BoardStripe& stripe : scan.frames[static_cast<size_t>(frame)].stripes) {
      if (!stripe.lit || (evenOnly && !stripe.evenAlbedo) || stripe.centre < 0) continue;
      Vec3 point, onBoard;
      if (!boardRayPoint(fit.camera, pose, stripe.centre, stripe.row, &point, &onBoard)) continue;
      if (onBoard.x < low || onBoard.x > highX || onBoard.y < low || onBoard.y > highY) continue;
      // The pixel is kept with the point so that addPoseUncertainty can cast the same ray again
      // through a moved camera and pose.
      points.push_back({point, frame, stripe.centre, static_cast<double>(stripe.row)});
    }
  }
  return points;
}

LaserPlaneFit fitLaserPlane(const std::vector<PlanePoint3>& input) {
  LaserPlaneFit fit;
  if (input.size() < 3) return fit;
  std::vector<Eigen::Vector3d> points;
  for (const PlanePoint3& p : input) points.push_back(eig(p.point));
  // The normal towards the camera's side of the plane: the side the camera
  // centre (the origin) lies on.
  Plane plane = leastMedianPlane(points);
  Eigen::Vector3d towards = plane.offset > 0 ? Eigen::Vector3d(-plane.normal) : plane.normal;
  std::vector<char> inlier(points.size(), 0);
  // The first round measures from the median plane, the second from the least-squares plane of the
  // first round's inliers. Every point is tested again, so one dropped at first can come back.
  for (int round = 0; round < 2; ++round) {
    const std::vector<double> d = distancesFrom(plane, points);
    const double keep = LASER_KEEP_SPREAD * robustSpread(d);
    Moments m;
    for (size_t i = 0; i < points.size(); ++i) {
      // Equality counts as inside: when more than half the points lie exactly on the plane the
      // limit is zero, and they must still be kept.
      inlier[i] = std::fabs(d[i]) <= keep;
      if (inlier[i]) m.add(points[i]);
    }
    if (m.count < 3) return fit;
    plane = planeOf(m, towards);
  }
  // The inliers' moments, frame by frame, for the jackknife.
  std::map<int, Moments> byFrame;
  Moments all;
  double squares = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    if (!inlier[i]) continue;
    const double d = plane.normal.dot(points[i]) - plane.offset;
    squares += d * d;
    all.add(points[i]);
    byFrame[input[i].frame].add(points[i]);
  }
  // The same inliers in the same order as in the last round, so this is the plane the squares
  // above were measured from.
  plane = planeOf(all, towards);
  const Eigen::Vector3d centre = all.sum / all.count;
  const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> spread(all.products / all.count -
                                                              centre * centre.transpose());
  // The middle eigenvalue is the variance along the narrower direction within the plane; a small
  // value means the points lie almost on a line and hold the tilt about it poorly. Rounding may
  // push it just below zero, hence the clamp.
  fit.across = std::sqrt(std::max(spread.eigenvalues()[1], 0.0));
  const double frames = static_cast<double>(byFrame.size());
  if (byFrame.size() >= 2) {
    std::vector<Eigen::Vector3d> turns;
    std::vector<double> shifts;
    for (const auto& entry : byFrame) {
      const Moments rest = all.without(entry.second);
      if (rest.count < 3) continue;
      const Plane part = planeOf(rest, plane.normal);
      turns.push_back(part.normal - plane.normal);
      // The shift is taken at the points' centre, not at the origin, so that a mere tilt does not
      // appear as a large shift far from the data.
      shifts.push_back(part.normal.dot(centre) - part.offset);
    }
    Eigen::Vector3d meanTurn = Eigen::Vector3d::Zero();
    double meanShift = 0;
    for (size_t k = 0; k < turns.size(); ++k) {
      meanTurn += turns[k];
      meanShift += shifts[k];
    }
    const double n = static_cast<double>(turns.size());
    if (n >= 2) {
      meanTurn /= n;
      meanShift /= n;
      double turnSquares = 0, shiftSquares = 0;
      for (size_t k = 0; k < turns.size(); ++k) {
        turnSquares += (turns[k] - meanTurn).squaredNorm();
        shiftSquares += (shifts[k] - meanShift) * (shifts[k] - meanShift);
      }
      // The jackknife's variance is (n - 1) / n times the sum of squares about the mean: shifts of
      // 0.1 and -0.1 give 0.5 x 0.02 = 0.01, so a sigma of 0.1. The difference of two close unit
      // normals is nearly their angle in radians.
      fit.sigmaAngleDeg = std::sqrt((n - 1) / n * turnSquares) * 180 / kPi;
      fit.sigmaShift = std::sqrt((n - 1) / n * shiftSquares);
    }
  }
  fit.plane.normal = vec(plane.normal);
  fit.plane.offset = plane.offset;
  fit.used = static_cast<int>(all.count);
  fit.frames = static_cast<int>(frames);
  fit.rms = std::sqrt(squares / all.count);
  fit.centre = vec(centre);
  fit.inlier = inlier;
  fit.found = plane.normal.allFinite() && std::isfinite(plane.offset) && byFrame.size() >= 2;
  return fit;
}

// Carries the chessboard fit's covariance through to the plane by finite differences. Call it once
// after fitLaserPlane, with the same points: a second call would add the poses' share again.
void addPoseUncertainty(const ChessboardFit& fit, int frameCount,
                        const std::vector<PlanePoint3>& points, LaserPlaneFit* laser) {
  if (fit.parameters.size() != static_cast<size_t>(CHESSBOARD_FIT_PARAMETERS) ||
      laser->inlier.size() != points.size()) {
    return;
  }
  const Eigen::Vector3d normal = eig(laser->plane.normal), centre = eig(laser->centre);
  // Two directions across the normal, for its turn.
  Eigen::Vector3d across1 = normal.unitOrthogonal(), across2 = normal.cross(across1);
  constexpr int n = CHESSBOARD_FIT_PARAMETERS;
  Eigen::Matrix<double, 3, n> gradient = Eigen::Matrix<double, 3, n>::Zero();
  // Each parameter's column on the workers; a failure (no memory for the
  // moved fit) is passed on in parameter order once all are done.
  std::vector<std::exception_ptr> thrown(static_cast<size_t>(n));
  // Moves parameter k, rebuilds the inliers' points and fits their plane again. The inliers stay
  // those of the original fit, so the change comes from the parameter and not from a new
  // selection. Each call writes only column k, so the workers need no lock.
  const auto column = [&](int k) {
    const double sigma = std::sqrt(fit.covariance[static_cast<size_t>(k * n + k)]);
    // A parameter without a usable sigma keeps its zero column and adds nothing.
    if (!(sigma > 0) || !std::isfinite(sigma)) return;
    const double step = 0.1 * sigma;
    const ChessboardFit shifted = shiftedFit(fit, k, step);
    Moments m;
    int lastFrame = -1;
    BoardPose pose;
    for (size_t i = 0; i < points.size(); ++i) {
      if (!laser->inlier[i]) continue;
      // The pose is computed again only when the frame changes, which is cheap because
      // boardLaserPoints lists the points frame by frame.
      if (points[i].frame != lastFrame) {
        pose = boardPoseAt(shifted, points[i].frame, frameCount);
        lastFrame = points[i].frame;
      }
      Vec3 point, onBoard;
      if (boardRayPoint(shifted.camera, pose, points[i].u, points[i].v, &point, &onBoard)) {
        m.add(eig(point));
      }
    }
    if (m.count < 3) return;
    const Plane moved = planeOf(m, normal);
    gradient(0, k) = (moved.normal - normal).dot(across1) / step;
    gradient(1, k) = (moved.normal - normal).dot(across2) / step;
    gradient(2, k) = (moved.normal.dot(centre) - moved.offset) / step;
  };
  PointWorkers workers(usableProcessorCount());
  workers.runChunks(static_cast<size_t>(n), 1, [&](size_t first, size_t last) {
    for (size_t k = first; k < last; ++k) {
      try {
        column(static_cast<int>(k));
      } catch (...) {
        thrown[k] = std::current_exception();
      }
    }
  });
  for (const std::exception_ptr& failure : thrown) {
    if (failure) std::rethrow_exception(failure);
  }
  Eigen::Matrix<double, n, n> covariance;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) covariance(r, c) = fit.covariance[static_cast<size_t>(r * n + c)];
  }
  if (!covariance.allFinite()) return;
  // With rows for two tilts and a shift, this product is their 3 x 3 covariance, including the
  // correlations between parameters.
  const Eigen::Matrix3d carried = gradient * covariance * gradient.transpose();
  laser->poseAngleDeg = std::sqrt(std::max(carried(0, 0) + carried(1, 1), 0.0)) * 180 / kPi;
  laser->poseShift = std::sqrt(std::max(carried(2, 2), 0.0));
  // Independent errors add as squares: 3 from the points and 4 from the poses make 5.
  laser->sigmaAngleDeg = std::hypot(laser->sigmaAngleDeg, laser->poseAngleDeg);
  laser->sigmaShift = std::hypot(laser->sigmaShift, laser->poseShift);
}
