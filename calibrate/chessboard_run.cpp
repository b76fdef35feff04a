/*
 * Runs the calibration from command line to camera file as one chain of stages, each refusing with
 * a message when its result cannot carry the next. Frames with a found board become views; their
 * spread over the picture and the turn is checked before the joint fit is attempted. The fit's
 * camera, axis and board poses then place the laser points, from which the plane is fitted. The
 * output is opened only after the last of these checks, and the report follows the finished file.
 */
#include "calibrate/chessboard_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "calibrate/chessboard_fit.h"
#include "calibrate/chessboard_laser.h"
#include "camera/camera_file.h"
#include "toolkit/output_file.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The share of the picture's width and height that the views' corners span.
void cornerCover(const BoardViews& views, double* width, double* height) {
  // The bounds start inside out, so the first corner sets all four. Without any corner the shares
  // would be meaningless, which is why the caller first makes sure that enough views were found.
  double u0 = 1e30, u1 = -1e30, v0 = 1e30, v1 = -1e30;
  for (const std::vector<BoardPixel>& view : views.corners) {
    for (const BoardPixel& p : view) {
      u0 = std::min(u0, p.u);
      u1 = std::max(u1, p.u);
      v0 = std::min(v0, p.v);
      v1 = std::max(v1, p.v);
    }
  }
  *width = (u1 - u0) / views.width;
  *height = (v1 - v0) / views.height;
}

// The smallest arc of the turn, degrees, that holds every view's turn: the
// full turn less the widest gap between neighbouring views.
double turnSpanDeg(const BoardViews& views) {
  // Needs at least one view, as front and back of an empty list are undefined. The first gap is
  // the one across the wrap from the last turn to the first. Turns of 0, 10 and 350 degrees leave
  // gaps of 10, 340 and 10, so the span is 360 - 340 = 20 degrees, not 350. A single view spans 0.
  std::vector<double> turns;
  for (int frame : views.frames) turns.push_back(frameTurnRad(frame, views.frameCount));
  std::sort(turns.begin(), turns.end());
  double gap = 2 * kPi - (turns.back() - turns.front());
  for (size_t i = 1; i < turns.size(); ++i) gap = std::max(gap, turns[i] - turns[i - 1]);
  return (2 * kPi - gap) * 180 / kPi;
}

// The parameters the views fix only loosely: those whose standard
// uncertainty is above half of what the calibration promises.
std::string looseParameters(const ChessboardFit& fit, const LaserPlaneFit& laser, double distance,
                            const std::string& unit) {
  std::string list;
  char text[160];
  // Every format is given the value and then the unit. Where the unit is fixed in the words, as
  // for pixels and degrees, the closing %.0s takes the unit's argument and prints none of it; a
  // new entry must likewise use both arguments in this order.
  const auto add = [&](bool loose, const char* format, double value) {
    if (!loose) return;
    std::snprintf(text, sizeof text, format, value, unit.c_str());
    list += (list.empty() ? "" : ", ") + std::string(text);
  };
  const FitUncertainty& s = fit.sigma;
  // Scaling with the axis's distance keeps the limit independent of the board's unit: 0.3 in
  // metres gives 0.0001, 300 in millimetres gives 0.1, the same length.
  const double length = distance / 3000;  // 0.1 mm at 0.3 m
  // The focal length's limit is relative, a thousandth of itself: 1.5 pixels at a focal length of
  // 1500. The principal point's limits are in plain pixels.
  add(s.focal > 0.001 * fit.camera.fx, "the focal length (+- %.2f pixels)%.0s", s.focal);
  add(s.cx > 0.5, "the principal point's column (+- %.2f pixels)%.0s", s.cx);
  add(s.cy > 0.5, "the principal point's row (+- %.2f pixels)%.0s", s.cy);
  add(s.k1 > 0.005, "k1 (+- %.4f)%.0s", s.k1);
  add(s.axisSide > length, "the axis across the view (+- %.5f %s)", s.axisSide);
  add(s.axisDepth > length, "the axis in depth (+- %.5f %s)", s.axisDepth);
  add(s.tiltSideDeg > 0.05, "the axis's lean sideways (+- %.3f degrees)%.0s", s.tiltSideDeg);
  add(s.tiltDepthDeg > 0.05, "the axis's lean towards the camera (+- %.3f degrees)%.0s",
      s.tiltDepthDeg);
  add(laser.sigmaAngleDeg > 0.05, "the laser plane's turn (+- %.3f degrees)%.0s",
      laser.sigmaAngleDeg);
  add(laser.sigmaShift > length, "the laser plane's place (+- %.5f %s)", laser.sigmaShift);
  return list.empty() ? "none" : list;
}

// Returns the exit status as well, so that a failing stage can report and leave in one statement.
int refuse(const char* program, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", program, why.c_str());
  return 1;
}

}  // namespace

int runChessboardCalibration(const char* program, int argc, const char* const* argv) {
  ChessboardOptions options;
  std::string error;
  if (!parseChessboardOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "%s: %s\nusage: %s %s\n", program, error.c_str(), program,
                 CHESSBOARD_USAGE);
    return 2;
  }
  const auto started = std::chrono::steady_clock::now();
  // The frames are read on threads of the tool's own; OpenCV's would only
  // compete with them.
  cv::setNumThreads(0);
  const BoardSize& board = options.board;
  BoardScan scan;
  if (!readBoardScan(options.settings, board, &scan, &error)) return refuse(program, error);

  BoardViews views;
  views.board = board;
  views.width = scan.width;
  views.height = scan.height;
  // Counts all frames, with or without the board: a view's turn is worked out from its index in
  // the whole scan and this total, so counting only the found ones would distort the angles.
  views.frameCount = static_cast<int>(scan.frames.size());
  int withoutColor = 0;
  for (size_t i = 0; i < scan.frames.size(); ++i) {
    const BoardFrame& frame = scan.frames[i];
    if (!frame.withColor) ++withoutColor;
    if (!frame.found) continue;
    // The two lists grow together: entry k of frames is the scan index of the view whose corners
    // are entry k of corners.
    views.frames.push_back(static_cast<int>(i));
    views.corners.push_back(frame.corners);
  }
  const int found = static_cast<int>(views.frames.size());
  const std::string boardName = "a board of " + std::to_string(board.columns) + " x " +
                                std::to_string(board.rows) + " inner corners";
  const std::string colorNote = withoutColor > 0 ? " (" + std::to_string(withoutColor) +
                                                       " have no color image of the laser "
                                                       "image's size)"
                                                 : "";
  if (found == 0) {
    return refuse(program, boardName + " was found in none of the " +
                               std::to_string(views.frameCount) + " frames" + colorNote +
                               ": is --chessboard the board's count of inner corners?");
  }
  if (found < CHESSBOARD_MIN_VIEWS) {
    return refuse(program, boardName + " was found in only " + std::to_string(found) + " of the " +
                               std::to_string(views.frameCount) + " frames" + colorNote +
                               ": at least " + std::to_string(CHESSBOARD_MIN_VIEWS) +
                               " are needed");
  }
  double coverWidth = 0, coverHeight = 0;
  cornerCover(views, &coverWidth, &coverHeight);
  char text[512];
  if (coverWidth < CHESSBOARD_MIN_COVER || coverHeight < CHESSBOARD_MIN_COVER) {
    std::snprintf(text, sizeof text,
                  "the board's corners span only %.0f%% of the picture's width and %.0f%% of its "
                  "height: at least %.0f%% of each is needed (a larger board, or a scan from "
                  "closer)",
                  100 * coverWidth, 100 * coverHeight, 100 * CHESSBOARD_MIN_COVER);
    return refuse(program, text);
  }
  const double spanDeg = turnSpanDeg(views);
  if (spanDeg < CHESSBOARD_MIN_TURN_DEG) {
    std::snprintf(text, sizeof text,
                  "the board's views span only %.1f degrees of the turn: the turntable's axis "
                  "needs at least %.0f",
                  spanDeg, CHESSBOARD_MIN_TURN_DEG);
    return refuse(program, text);
  }
  // Half the picture's width over the tangent of half the field of view; dividing by 360 rather
  // than 180 does the halving along with the change to radians. A width of 1920 and a field of 60
  // degrees give 960 / tan 30, about 1663 pixels. It is only where the fit starts.
  const double startFocal = (scan.width / 2.0) / std::tan(options.settings.CAMERA_HFOV * kPi / 360);
  ChessboardFit fit;
  if (!fitChessboard(views, startFocal, &fit, &error)) return refuse(program, error);
  const double axisDistance = norm(fit.axis.point);
  const FitUncertainty& s = fit.sigma;
  // The worse of the two directions decides. With the axis point 0.3 from the camera, the limit on
  // its place is 0.003 in the same unit.
  if (std::max(s.axisSide, s.axisDepth) > CHESSBOARD_MAX_AXIS_SHARE * axisDistance ||
      std::max(s.tiltSideDeg, s.tiltDepthDeg) > CHESSBOARD_MAX_AXIS_TILT_DEG) {
    std::snprintf(text, sizeof text,
                  "the turn does not fix the turntable's axis: its point to +- %.3g %s across "
                  "and +- %.3g in depth, its direction to +- %.2f and %.2f degrees",
                  s.axisSide, options.unit.c_str(), s.axisDepth, s.tiltSideDeg, s.tiltDepthDeg);
    return refuse(program, text);
  }

  // The stripes on one square first; where the laser falls on too few (a
  // stripe along the edge between two columns of squares), all of them, the
  // albedo taken out of their light.
  std::vector<PlanePoint3> laserPoints = boardLaserPoints(scan, views, fit, true);
  LaserPlaneFit laser = fitLaserPlane(laserPoints);
  const auto tooFew = [](const LaserPlaneFit& f) {
    return !f.found || f.used < CHESSBOARD_MIN_LASER_POINTS ||
           f.frames < CHESSBOARD_MIN_LASER_FRAMES;
  };
  bool evenOnly = true;
  if (tooFew(laser)) {
    // Points and plane are replaced together, because the plane's inlier flags go by position in
    // the list it was fitted to. The later steps need the matching pair.
    laserPoints = boardLaserPoints(scan, views, fit, false);
    laser = fitLaserPlane(laserPoints);
    evenOnly = false;
  }
  if (tooFew(laser)) {
    return refuse(program, "the laser is seen on the board's squares at only " +
                               std::to_string(laser.found ? laser.used : 0) + " points of " +
                               std::to_string(laser.found ? laser.frames : 0) +
                               " frames: the laser plane needs at least " +
                               std::to_string(CHESSBOARD_MIN_LASER_POINTS) + " points of " +
                               std::to_string(CHESSBOARD_MIN_LASER_FRAMES) + " frames");
  }

  // Comes after the choice between the two point sets and before the report, since it raises the
  // plane's uncertainties in place, and the list of loosely fixed parameters is judged by the
  // raised values.
  addPoseUncertainty(fit, views.frameCount, laserPoints, &laser);
  // With squares of 0.025 the points must spread by at least 0.00625 across their line.
  if (laser.across < CHESSBOARD_MIN_LASER_ACROSS * board.square) {
    std::snprintf(text, sizeof text,
                  "the laser's points on the board lie along one line (%.2g %s across it): the "
                  "laser sheet passes through the line the board turns about; stand the board "
                  "off the turntable's axis",
                  laser.across, options.unit.c_str());
    return refuse(program, text);
  }
  ScannerCamera scanner;
  scanner.camera = fit.camera;
  scanner.axis = fit.axis;
  scanner.laser = laser.plane;
  scanner.unit = options.unit;
  CameraFileNotes notes;
  notes.reprojectionRms = fit.rmsPixels;
  // The views the fit kept, which can be fewer than the frames the board was found in; the report
  // gives both numbers.
  notes.framesUsed = static_cast<int>(fit.views.size());
  OutputFile out;
  if (!out.open(options.output, &error)) return refuse(program, error);
  const std::string fileText = cameraFileText(scanner, notes);
  // A short write ends the run before the commit, so an incomplete text is not committed as the
  // camera file.
  if (std::fwrite(fileText.data(), 1, fileText.size(), out.stream()) != fileText.size()) {
    return refuse(program, out.writeError("the camera file"));
  }
  if (!out.commit(&error, "the camera file")) return refuse(program, error);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  const char* unit = options.unit.c_str();
  const Vec3& a = fit.axis.point;
  const Vec3& d = fit.axis.direction;
  const Vec3& n = laser.plane.normal;
  const PinholeCamera& c = fit.camera;
  // The report goes to standard error because the camera file itself may be going to standard
  // output, where extra lines would spoil it.
  std::fprintf(
      stderr,
      "%s: %d frames of %d x %d; %s found in %d, not found in %d%s; %zu views used in the fit\n"
      "  reprojection RMS %.3f pixels (OpenCV's start %.3f)\n"
      "  focal length     %.3f +- %.3f pixels\n"
      "  principal point  %.3f +- %.3f, %.3f +- %.3f pixels\n"
      "  k1               %.5f +- %.5f\n"
      "  k2               %.5f +- %.5f\n"
      "  axis point       %.6f %.6f %.6f %s (+- %.6f across the view, +- %.6f in depth)\n"
      "  axis direction   %.6f %.6f %.6f (+- %.4f degrees sideways, +- %.4f towards the "
      "camera)\n"
      "  laser plane      normal %.6f %.6f %.6f, offset %.6f %s (+- %.4f degrees, +- %.6f %s "
      "at the board)\n"
      "  laser points     %d used of %zu%s, from %d frames, RMS %.6f %s off the plane\n"
      "  loosely fixed: %s\n"
      "  wrote %s; %.2f s\n",
      program, views.frameCount, scan.width, scan.height, boardName.c_str(), found,
      views.frameCount - found, colorNote.c_str(), fit.views.size(), fit.rmsPixels,
      fit.startRmsPixels, c.fx, s.focal, c.cx, s.cx, c.cy, s.cy, c.k1, s.k1, c.k2, s.k2, a.x, a.y,
      a.z, unit, s.axisSide, s.axisDepth, d.x, d.y, d.z, s.tiltSideDeg, s.tiltDepthDeg, n.x, n.y,
      n.z, laser.plane.offset, unit, laser.sigmaAngleDeg, laser.sigmaShift, unit, laser.used,
      laserPoints.size(), evenOnly ? " on one square each" : " (on the squares' edges too)",
      laser.frames, laser.rms, unit,
      looseParameters(fit, laser, axisDistance, options.unit).c_str(),
      options.output.empty() ? "the camera file to standard output" : options.output.c_str(),
      seconds);
  return 0;
}
