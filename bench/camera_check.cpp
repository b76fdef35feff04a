// camera-check: how near the true-geometry path comes to the truth of a
// synthesised pinhole scan.
//
//   camera-check cameras TRUE.yml FITTED.yml [ZLOW ZHIGH]
//     The calibration's errors against the true camera file: focal length
//     (%), principal point (px), k1, k2, the axis (its largest distance from
//     the true axis between the heights ZLOW and ZHIGH of the true table
//     frame, default -0.085 and 0.085, and its angle), the laser plane (its
//     angle, and its distance from the true plane's points on the true axis
//     at those heights) and the fitted file's reprojection RMS; then
//     "targets met", or "missed:" and the figures past the calibration's
//     targets (CameraTargets; the axis's scaled with its distance).
//   camera-check mesh [the synthesiser's options and settings]
//       --calibration FILE < MESH.ply
//     The mesh's distance from the object's true surface over its vertices
//     (RMS, 95th percentile, max) and the object's height (a box's width and
//     depth too) as measured, against the truth in %.
//
//   camera-check corners [the synthesiser's options and settings, with
//       --object chessboard]
//     In the scan of the working directory, the chessboard calibration's
//     corners (findBoardCorners) against the board's true corners projected
//     by the true camera: the views found, the corners' mean offset (px),
//     their offset's RMS, and its mean share along the board's outward
//     direction from its centre in the picture (below 0: pulled in), and
//     the k1 that its part along the radius from the principal point matches.
//
// Frames: the mesh is the calibrated camera's object frame (the table frame
// at frame 0, camera/scanner_camera.h) lifted so that its lowest point is at
// z = 0; the shape's program coordinates (aids/synth/shapes.h) are (x, -y,
// bottom - height above the table surface). The height offset between the
// two is derived from the PLY's comment and the true camera's height above
// the table, then refined by the one-dimensional fit that makes the RMS
// least (a calibrated axis a little off the true one shifts the origin).
// Lengths are printed in mm where the camera file's unit is m.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "aids/synth/pinhole_render.h"
#include "aids/synth/pinhole_scene.h"
#include "aids/synth/shapes.h"
#include "aids/synth/synth_options.h"
#include "calibrate/chessboard_frames.h"
#include "camera/camera_file.h"
#include "camera/scanner_camera.h"
#include "image/jpeg.h"
#include "preview/ply/ply_reader.h"
#include "scan/frame_names.h"

namespace {

constexpr const char* USAGE =
    "usage: camera-check cameras TRUE.yml FITTED.yml [ZLOW ZHIGH]\n"
    "       camera-check mesh [synthesiser options and settings] --calibration FILE < MESH.ply\n"
    "       camera-check corners [synthesiser options and settings with --object chessboard]\n";
constexpr double DEFAULT_HALF_HEIGHT = 0.085;
// The height offset's search: this far either side of the derived one, in
// the scan's unit, and this many golden-section steps.
constexpr double OFFSET_SEARCH = 0.005;
constexpr int OFFSET_STEPS = 30;
// The fit takes every k-th vertex, at most this many (the vase's distance is
// a search of its own).
constexpr size_t OFFSET_FIT_POINTS = 4000;

double degrees(double rad) { return rad * 180 / M_PI; }

// What the chessboard calibration aims at on the bench's cameras: lengths
// in metres, the axis's at 0.3 m from the camera and in proportion to its
// distance elsewhere.
struct CameraTargets {
  double focalPct = 0.2, principalPx = 1, k1 = 0.01;
  double axisAt03 = 0.0002;
  double laserDeg = 0.1, laser = 0.0002, rmsPx = 0.2;
};

// The factor to the printed length unit and its name.
struct LengthUnit {
  double scale;
  const char* name;
};
LengthUnit printedUnit(const std::string& unit) {
  if (unit == "m") return {1000, "mm"};
  return {1, unit.c_str()};
}

// Angle between two directions, ignoring their sense, in degrees.
double lineAngleDeg(const Vec3& a, const Vec3& b) {
  const double c = std::fabs(dot(unit(a), unit(b)));
  return degrees(std::acos(std::min(1.0, c)));
}

double distanceFromLine(const Vec3& p, const Vec3& linePoint, const Vec3& lineDirection) {
  return norm(cross(p - linePoint, unit(lineDirection)));
}

int camerasMode(int argc, char** argv) {
  if (argc != 4 && argc != 6) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  double zLow = -DEFAULT_HALF_HEIGHT, zHigh = DEFAULT_HALF_HEIGHT;
  if (argc == 6) {
    char* end = nullptr;
    zLow = std::strtod(argv[4], &end);
    const bool lowOk = end != argv[4] && *end == '\0';
    zHigh = std::strtod(argv[5], &end);
    if (!lowOk || end == argv[5] || *end != '\0' || !std::isfinite(zLow) || !std::isfinite(zHigh)) {
      std::fprintf(stderr, "camera-check: ZLOW and ZHIGH must be numbers\n");
      return 2;
    }
  }
  ScannerCamera truth, fitted;
  CameraFileNotes trueNotes, fittedNotes;
  std::string error;
  if (!readCameraFile(argv[2], &truth, &trueNotes, &error) ||
      !readCameraFile(argv[3], &fitted, &fittedNotes, &error)) {
    std::fprintf(stderr, "camera-check: %s\n", error.c_str());
    return 1;
  }
  TableFrame table;
  if (!tableFrame(truth, &table)) {
    std::fprintf(stderr, "camera-check: %s: no table frame\n", argv[2]);
    return 1;
  }
  const PinholeCamera& t = truth.camera;
  const PinholeCamera& f = fitted.camera;
  const LengthUnit length = printedUnit(truth.unit);

  const double focalPct = std::max(std::fabs(f.fx / t.fx - 1), std::fabs(f.fy / t.fy - 1)) * 100;
  const double principalPx = std::hypot(f.cx - t.cx, f.cy - t.cy);

  // The axis and the laser plane at the object's lowest and highest points
  // on the true axis (a line's distance from another is largest at the ends).
  double axisDistance = 0, laserDistance = 0;
  for (double z : {zLow, zHigh}) {
    const Vec3 onAxis = table.origin + z * table.zAxis;
    axisDistance =
        std::max(axisDistance, distanceFromLine(onAxis, fitted.axis.point, fitted.axis.direction));
    const Vec3 onLaser =
        onAxis - (dot(truth.laser.normal, onAxis) - truth.laser.offset) * truth.laser.normal;
    laserDistance =
        std::max(laserDistance, std::fabs(dot(fitted.laser.normal, onLaser) - fitted.laser.offset));
  }
  const CameraTargets target;
  const double axisDeg = lineAngleDeg(truth.axis.direction, fitted.axis.direction);
  const double laserDeg = lineAngleDeg(truth.laser.normal, fitted.laser.normal);
  const double metre = truth.unit == "m" ? 1 : truth.unit == "mm" ? 1000 : 0;
  std::string missed;
  const auto miss = [&](bool past, const char* name) {
    if (past) missed += std::string(missed.empty() ? "" : ",") + name;
  };
  miss(focalPct > target.focalPct, "focal");
  miss(principalPx > target.principalPx, "principal");
  miss(std::fabs(f.k1 - t.k1) > target.k1, "k1");
  miss(metre > 0 && axisDistance > target.axisAt03 * metre * norm(truth.axis.point) / (0.3 * metre),
       "axis");
  miss(laserDeg > target.laserDeg, "laser-angle");
  miss(metre > 0 && laserDistance > target.laser * metre, "laser");
  miss(fittedNotes.reprojectionRms > target.rmsPx, "rms");
  std::printf(
      "focal %.3f%% principal %.2fpx k1 %+.4f k2 %+.4f axis %.3f%s %.3fdeg laser %.3fdeg "
      "%.3f%s rms %.3fpx frames %d %s\n",
      focalPct, principalPx, f.k1 - t.k1, f.k2 - t.k2, axisDistance * length.scale, length.name,
      axisDeg, laserDeg, laserDistance * length.scale, length.name, fittedNotes.reprojectionRms,
      fittedNotes.framesUsed, missed.empty() ? "targets met" : ("missed: " + missed).c_str());
  return 0;
}

double rms(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x * x;
  return v.empty() ? 0 : std::sqrt(sum / static_cast<double>(v.size()));
}

double percentile(std::vector<double> v, double share) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t at = static_cast<size_t>(share * static_cast<double>(v.size()));
  return v[std::min(v.size() - 1, at)];
}

// The vertices' distances from the surface, the mesh (x, y, z) taken as the
// shape's (x, -y, offset - z).
std::vector<double> surfaceDistances(const Shape& shape, const std::vector<CloudPoint>& points,
                                     double offset) {
  std::vector<double> d;
  d.reserve(points.size());
  for (const CloudPoint& p : points)
    d.push_back(std::fabs(surfaceDistance(shape, p.x, -p.y, offset - p.z)));
  return d;
}

// The offset within [low, high] that makes the RMS least: golden section.
double fitOffset(const Shape& shape, const std::vector<CloudPoint>& points, double low,
                 double high) {
  const double g = (std::sqrt(5.0) - 1) / 2;
  const auto cost = [&](double o) { return rms(surfaceDistances(shape, points, o)); };
  double a = low, b = high;
  double c = b - g * (b - a), d = a + g * (b - a);
  double fc = cost(c), fd = cost(d);
  for (int step = 0; step < OFFSET_STEPS; ++step) {
    if (fc < fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - g * (b - a);
      fc = cost(c);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + g * (b - a);
      fd = cost(d);
    }
  }
  return (a + b) / 2;
}

// A box's width and depth as the mesh has them: the mean place of the
// vertices on each side's middle (away from its edges), along its normal.
bool boxSides(const Shape& shape, const std::vector<CloudPoint>& points, double offset,
              double* width, double* depth) {
  const BoxFrame box = boxFrame(shape);
  const double c = std::cos(box.turnRad), s = std::sin(box.turnRad);
  const double top = shapeTop(shape), bottom = shapeBottom(shape);
  const double margin = 0.1 * (bottom - top);
  double sum[4] = {0, 0, 0, 0};
  size_t count[4] = {0, 0, 0, 0};
  for (const CloudPoint& p : points) {
    const double z = offset - p.z;
    if (z < top + margin || z > bottom - margin) continue;
    const double dx = p.x - box.centreX, dy = -p.y - box.centreY;
    const double lx = dx * c + dy * s, ly = -dx * s + dy * c;
    const double nearX = 0.2 * box.halfX, nearY = 0.2 * box.halfY;
    if (std::fabs(ly) < 0.8 * box.halfY) {
      if (std::fabs(lx - box.halfX) < nearX) sum[0] += lx, ++count[0];
      if (std::fabs(lx + box.halfX) < nearX) sum[1] += lx, ++count[1];
    }
    if (std::fabs(lx) < 0.8 * box.halfX) {
      if (std::fabs(ly - box.halfY) < nearY) sum[2] += ly, ++count[2];
      if (std::fabs(ly + box.halfY) < nearY) sum[3] += ly, ++count[3];
    }
  }
  for (size_t n : count)
    if (n == 0) return false;
  const auto mean = [&](int i) { return sum[i] / static_cast<double>(count[i]); };
  *width = mean(0) - mean(1);
  *depth = mean(2) - mean(3);
  return true;
}

int meshMode(int argc, char** argv) {
  // The synthesiser's command line, without the mode and --calibration.
  std::vector<char*> synthArgs = {argv[0]};
  std::string calibration;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--calibration") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "camera-check: --calibration needs a file\n%s", USAGE);
        return 2;
      }
      calibration = argv[++i];
    } else {
      synthArgs.push_back(argv[i]);
    }
  }
  if (calibration.empty()) {
    std::fprintf(stderr, "camera-check: mesh needs --calibration FILE\n%s", USAGE);
    return 2;
  }
  SynthOptions options;
  std::string error;
  if (!parseSynthOptions("camera-check", static_cast<int>(synthArgs.size()), synthArgs.data(),
                         &options, &error)) {
    std::fprintf(stderr, "camera-check: %s\n%s", error.c_str(), USAGE);
    return 2;
  }
  if (options.camera != CameraKind::kPinhole || options.pinhole.chessboard) {
    std::fprintf(stderr, "camera-check: mesh needs --camera pinhole and a shape\n");
    return 2;
  }
  PinholeScan scan;
  if (!pinholeScan(options, &scan, &error)) {
    std::fprintf(stderr, "camera-check: %s\n", error.c_str());
    return 2;
  }
  ScannerCamera fitted;
  CameraFileNotes notes;
  if (!readCameraFile(calibration, &fitted, &notes, &error)) {
    std::fprintf(stderr, "camera-check: %s\n", error.c_str());
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(std::cin)),
                         std::istreambuf_iterator<char>());
  PointCloud mesh;
  if (!parsePly(text, "standard input", &mesh, &error)) {
    std::fprintf(stderr, "camera-check: %s\n", error.c_str());
    return 1;
  }
  const std::string key = "comment the program's cloud: x, -y, ";
  const size_t at = text.find(key);
  if (at == std::string::npos || at > text.find("end_header") || mesh.points.empty()) {
    std::fprintf(stderr, "camera-check: standard input: not a mesh of quorvellintax-mesh\n");
    return 1;
  }
  // The mesh's z is the object frame's z + base, the object frame's origin
  // at the camera centre's height above the table surface.
  const double base = std::strtod(text.c_str() + at + key.size(), nullptr);
  const Shape& shape = options.shape;
  const double bottom = shapeBottom(shape);
  const double derived = bottom - scan.rig.centre.z + base;
  std::vector<CloudPoint> fitPoints;
  const size_t stride = mesh.points.size() / OFFSET_FIT_POINTS + 1;
  for (size_t i = 0; i < mesh.points.size(); i += stride) fitPoints.push_back(mesh.points[i]);
  const double offset =
      fitOffset(shape, fitPoints, derived - OFFSET_SEARCH, derived + OFFSET_SEARCH);
  const std::vector<double> d = surfaceDistances(shape, mesh.points, offset);
  const LengthUnit length = printedUnit(fitted.unit);

  double zMin = INFINITY, zMax = -INFINITY;
  for (const CloudPoint& p : mesh.points) {
    zMin = std::min(zMin, p.z);
    zMax = std::max(zMax, p.z);
  }
  const double trueHeight = bottom - shapeTop(shape);
  std::printf("rms %.4f%s p95 %.4f%s max %.3f%s", rms(d) * length.scale, length.name,
              percentile(d, 0.95) * length.scale, length.name,
              *std::max_element(d.begin(), d.end()) * length.scale, length.name);
  // A sphere's poles are where the camera sees the lit sheet too obliquely,
  // so the mesh's closing caps them: no height to measure.
  if (shape.kind == ShapeKind::kSphere)
    std::printf(" height -");
  else
    std::printf(" height %+.3f%%", ((zMax - zMin) / trueHeight - 1) * 100);
  if (shape.kind == ShapeKind::kBox) {
    double width = 0, depth = 0;
    const BoxFrame box = boxFrame(shape);
    if (boxSides(shape, mesh.points, offset, &width, &depth)) {
      std::printf(" width %+.3f%% depth %+.3f%%", (width / (2 * box.halfX) - 1) * 100,
                  (depth / (2 * box.halfY) - 1) * 100);
    } else {
      std::printf(" width - depth -");
    }
  }
  std::printf(" zshift %+.3f%s\n", (offset - derived) * length.scale, length.name);
  return 0;
}

// The corners found in every frame of the scan in the working directory
// against the true ones.
int cornersMode(int argc, char** argv) {
  std::vector<char*> synthArgs = {argv[0]};
  for (int i = 2; i < argc; ++i) synthArgs.push_back(argv[i]);
  SynthOptions options;
  std::string error;
  if (!parseSynthOptions("camera-check", static_cast<int>(synthArgs.size()), synthArgs.data(),
                         &options, &error)) {
    std::fprintf(stderr, "camera-check: %s\n%s", error.c_str(), USAGE);
    return 2;
  }
  if (options.camera != CameraKind::kPinhole || !options.pinhole.chessboard) {
    std::fprintf(stderr, "camera-check: corners needs --camera pinhole --object chessboard\n");
    return 2;
  }
  PinholeScan scan;
  if (!pinholeScan(options, &scan, &error)) {
    std::fprintf(stderr, "camera-check: %s\n", error.c_str());
    return 2;
  }
  const int columns = options.pinhole.boardColumns, rows = options.pinhole.boardRows;
  const BoardSize board = {columns, rows, options.pinhole.square};
  int views = 0;
  size_t count = 0;
  double sumU = 0, sumV = 0, squares = 0, outward = 0, radialMoment = 0, radialNorm = 0;
  const PinholeCamera& lens = scan.rig.camera;
  for (int frame = 0; frame < scan.frames; ++frame) {
    JPEG color;
    std::string log;
    color.setLog(&log);
    if (!color.load(colorImageName(frame).c_str())) break;
    const int width = color.getWidth(), height = color.getHeight();
    std::vector<unsigned char> gray(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
      const unsigned char* row = color.getRow(y);
      for (int x = 0; x < width; ++x) {
        const unsigned char* p = row + 3 * static_cast<size_t>(x);
        gray[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
            static_cast<unsigned char>(std::lround(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]));
      }
    }
    std::vector<BoardPixel> found;
    if (!findBoardCorners(gray.data(), width, height, board, &found)) continue;
    const TableTurn turn = tableTurn(frameTurnRad(frame, scan.frames));
    std::vector<BoardPixel> truth;
    double centreU = 0, centreV = 0;
    for (int j = 0; j < rows; ++j) {
      for (int i = 0; i < columns; ++i) {
        const Vec3 world = worldFromObject(boardCorner(scan.scene, i, j), turn);
        BoardPixel p;
        if (!pixelFromCamera(scan.rig.camera, cameraFromWorld(scan.rig, world), &p.u, &p.v)) {
          continue;
        }
        truth.push_back(p);
        centreU += p.u;
        centreV += p.v;
      }
    }
    if (truth.empty()) continue;
    centreU /= static_cast<double>(truth.size());
    centreV /= static_cast<double>(truth.size());
    ++views;
    for (const BoardPixel& f : found) {
      size_t nearest = 0;
      double best = INFINITY;
      for (size_t k = 0; k < truth.size(); ++k) {
        const double d = std::hypot(f.u - truth[k].u, f.v - truth[k].v);
        if (d < best) best = d, nearest = k;
      }
      const BoardPixel& t = truth[nearest];
      const double du = f.u - t.u, dv = f.v - t.v;
      const double ou = t.u - centreU, ov = t.v - centreV, out = std::hypot(ou, ov);
      sumU += du;
      sumV += dv;
      squares += du * du + dv * dv;
      if (out > 0) outward += (du * ou + dv * ov) / out;
      // The offset along the radius from the principal point, against the
      // k1 term's (fx x^3 per unit of k1, x the normalised radius).
      const double ru = t.u - lens.cx, rv = t.v - lens.cy, r = std::hypot(ru, rv);
      if (r > 0) {
        const double x = r / lens.fx;
        radialMoment += (du * ru + dv * rv) / r * lens.fx * x * x * x;
        radialNorm += lens.fx * lens.fx * x * x * x * x * x * x;
      }
      ++count;
    }
  }
  const double n = count > 0 ? static_cast<double>(count) : 1;
  std::printf(
      "views %d corners %zu mean %+.3f,%+.3fpx rms %.3fpx outward %+.3fpx radial as k1 %+.5f\n",
      views, count, sumU / n, sumV / n, std::sqrt(squares / n), outward / n,
      radialNorm > 0 ? radialMoment / radialNorm : 0.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "cameras") == 0) return camerasMode(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "mesh") == 0) return meshMode(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "corners") == 0) return cornersMode(argc, argv);
  std::fputs(USAGE, stderr);
  return 2;
}
