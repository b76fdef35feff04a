/*
 * Judges a fit and puts the reason for refusing it into words. fitRefusal runs its checks in a
 * fixed order and returns the first failure's text, or an empty string when none applies. Before
 * looking at the fit itself it asks compareSize whether the box measured from the scan has the
 * proportions the user gave, and that answer then decides whether later messages blame the start
 * settings, the camera or neither. boxShare supplies the box's share of the picture for the advice
 * given when a setting stays too uncertain.
 */
#include "calibrate/fit_verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "calibrate/scanner_model.h"

namespace {

// The values all arrive as doubles, so patterns must use floating conversions even for counts
// (%.0f, not %d). Arguments a pattern does not use are ignored, and text beyond 511 characters is
// cut off.
std::string format(const char* pattern, double a, double b = 0, double c = 0, double d = 0) {
  char text[512];
  std::snprintf(text, sizeof text, pattern, a, b, c, d);
  return text;
}

}  // namespace

const char VERDICT_CHESSBOARD_ADVICE[] =
    "calibrate the camera itself with a chessboard (quorvellintax-calibrate --chessboard 9x6 "
    "--square S -o scanner.yml, see its manual page)";

// The picture's width at the turntable's axis is 2 * distance * tan(fov / 2): 60 degrees across at
// distance 300 gives about 346, so a box 100 by 80 takes a share of 0.29, by its longer side. A
// share whose divisor is unusable stays 0.
BoxShare boxShare(const FitProblem& problem, const Geometry& geometry) {
  const double halfRad = horizontalFov(geometry.fov, problem.turned) * MODEL_DEG_TO_RAD / 2;
  const double pictureWidth = 2 * geometry.distance * std::tan(halfRad);
  const double width = std::max(problem.box.width, problem.box.depth);
  BoxShare share = {0, 0};
  if (pictureWidth > 0 && std::isfinite(pictureWidth)) share.width = width / pictureWidth;
  if (problem.rowCount > 0) share.height = problem.sides.heightRows / problem.rowCount;
  return share;
}

// Only proportions are compared: a box measured as 10 x 20 x 30 agrees with a given 20 x 40 x 60,
// since the measure is in the start settings' unit. UNKNOWN means the scan cannot tell, and
// fitRefusal does not refuse on it.
SizeVerdict compareSize(const BoxMeasure& measured, const BoxSize& given) {
  // Written as a negated comparison so that a NaN RMS also ends as UNKNOWN.
  if (!measured.found || !(measured.rmsPixels <= VERDICT_SHAPE_MAX_RMS_PIXELS)) {
    return SizeVerdict::UNKNOWN;
  }
  const double m[3] = {measured.size.width, measured.size.depth, measured.size.height};
  const double g[3] = {given.width, given.depth, given.height};
  for (int i = 0; i < 3; ++i) {
    if (!(m[i] > 0 && g[i] > 0)) return SizeVerdict::UNKNOWN;
  }
  // The scan fixes the lengths' ratios; each pair's against the given one,
  // where the scan fixes every ratio to VERDICT_SIZE_SHARE (a box small in
  // the picture, or on the axis, leaves its shape loose and its measure
  // wide of the truth).
  const double least = std::log1p(VERDICT_SIZE_SHARE);
  // sigma[i][j] is the standard deviation of ln(m[i] / m[j]). Variances of 0.0004 each with a
  // covariance of 0.0003 leave 0.0002, a sigma of about 0.014; errors shared by both lengths
  // cancel. Rounding may push the difference just below zero, which the max absorbs before the
  // root.
  double sigma[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const double variance = measured.logCovariance[i][i] + measured.logCovariance[j][j] -
                              2 * measured.logCovariance[i][j];
      sigma[i][j] = std::sqrt(std::max(0.0, variance));
      if (!(sigma[i][j] <= least)) return SizeVerdict::UNKNOWN;
    }
  }
  // Reached only once all the ratios are known tightly enough, so one loose ratio gives UNKNOWN
  // even where another is clearly off.
  for (int i = 0; i < 3; ++i) {
    for (int j = i + 1; j < 3; ++j) {
      // Measured 100 : 50 against a given 100 : 40 is ln 2 - ln 2.5 = -0.223, a ratio a fifth too
      // small. In logarithms too large and too small weigh alike.
      const double off = std::log(m[i] / m[j]) - std::log(g[i] / g[j]);
      if (std::fabs(off) > std::max(least, VERDICT_SIZE_COVER * sigma[i][j])) {
        return SizeVerdict::DISAGREES;
      }
    }
  }
  return SizeVerdict::AGREES;
}

std::string fitRefusal(const FitProblem& problem, const BoxFit& fit, const char* fovName,
                       const BoxMeasure& measured) {
  // A tenth of the frames, rounded down, but not below the fixed minimum: 365 frames ask for 36 if
  // the minimum is no higher.
  const int needed = std::max(VERDICT_MIN_FRAMES, problem.frameCount / 10);
  const BoxSides& sides = problem.sides;
  if (sides.framesSeen < needed) {
    return format(sides.framesSeen == 1
                      ? "too few lit rows: %.0f of the %.0f frames shows a side of the box (at "
                        "least %.0f must): is there a box in the laser's and the camera's view?"
                      : "too few lit rows: %.0f of the %.0f frames show a side of the box (at "
                        "least %.0f must): is there a box in the laser's and the camera's view?",
                  sides.framesSeen, problem.frameCount, needed);
  }
  const BoxSize& box = problem.box;
  // Depends on the measure alone, not on the fit, so a wrong size is reported before the fit's own
  // failures, which it could well have caused.
  const SizeVerdict sizeVerdict = compareSize(measured, box);
  if (sizeVerdict == SizeVerdict::DISAGREES) {
    const BoxSize& m = measured.size;
    return format("the box measures about %.3g x %.3g x %.3g in the start settings' unit; ",
                  m.width, m.depth, m.height) +
           format("you gave %g x %g x %g: is that the box's size?", box.width, box.depth,
                  box.height);
  }
  // The box's shape fits the program's model and the given size: a fit
  // that misses it started too far from the settings.
  const bool shapeFits = sizeVerdict == SizeVerdict::AGREES;
  // Built ahead for several messages below, but to be appended only where shapeFits holds:
  // otherwise its claim about the shape would be untrue.
  const std::string farStart = format(
      "; the box's shape fits the program's model (%.3f pixels RMS) and measures as given, so "
      "the start is too far from the true settings: give a start within a tenth of them",
      measured.rmsPixels);
  // Where the box's measure tells neither.
  const char* unknownCause =
      "; is the start within a tenth of the true settings, and the size the box's?";
  // Must come before the checks below: those written with > are false for NaN and would let such a
  // fit pass.
  if (!fit.finite) {
    return "the fit found no finite answer: the scan does not fix the settings" +
           (shapeFits ? farStart : std::string());
  }
  if (std::max(std::fabs(fit.heightRows), std::fabs(fit.plainHeightRows)) >
      VERDICT_MAX_HEIGHT_ROWS) {
    // The settings whose rows miss the given height by more: the fitted
    // ones, or those of the plain fit, where the points outweigh the height.
    const bool plain = std::fabs(fit.plainHeightRows) > std::fabs(fit.heightRows);
    // The miss is signed, seen rows minus the rows the settings give: with 120 rows seen and a
    // miss of -4 the message reports 124.
    const double missed = plain ? fit.plainHeightRows : fit.heightRows;
    return format(
               "the fit cannot close the box's height: its sides span %.1f examined rows, but a "
               "box %g high spans %.1f with the settings ",
               sides.heightRows, box.height, sides.heightRows - missed) +
           (plain ? "that fit its sides best" : "fitted") + (shapeFits ? farStart : unknownCause);
  }
  const double size = static_cast<double>(sides.points.size());
  // Multiplied rather than divided, so a noise of 0 needs no special case: any scatter above 0
  // then counts as off the model.
  const bool offModel = fit.frameSpreadPixels > VERDICT_MODEL_SPREAD_RATIO * fit.frameNoisePixels;
  // Both limits are needed: a fit can reach a small RMS by dropping the points that do not suit
  // it.
  if (fit.used < VERDICT_MIN_KEPT * size || fit.rmsPixels > VERDICT_MAX_RMS_PIXELS) {
    std::string refusal = format(
        "the points do not lie on a box of %g by %g with the settings fitted from the start: the "
        "fit keeps "
        "%.0f%% of them, %.2f pixels from its sides (RMS)",
        box.width, box.depth, 100 * fit.used / size, fit.rmsPixels);
    // Comes before the offModel case: a box whose shape fits the model speaks against blaming the
    // camera, even where the frames scatter.
    if (shapeFits) return refusal + farStart;
    // A lens bends the points farther off than a pinhole: the frames'
    // scatter tells that too.
    if (offModel) {
      return refusal +
             format(
                 "; the camera does not follow the program's model (the frames scatter by "
                 "%.3f pixels where their noise from frame to frame is %.4f): ",
                 fit.frameSpreadPixels, fit.frameNoisePixels) +
             VERDICT_CHESSBOARD_ADVICE;
    }
    return refusal + unknownCause;
  }
  // The RMS floor keeps a fit that is already close from being refused merely because its frame
  // noise is smaller still.
  if (fit.rmsPixels > VERDICT_MODEL_FLOOR_PIXELS && offModel) {
    if (shapeFits) {
      return format(
                 "the fit ends %.3f pixels (RMS) from the box's sides, the frames scattering by "
                 "%.3f pixels where their noise from frame to frame is %.4f",
                 fit.rmsPixels, fit.frameSpreadPixels, fit.frameNoisePixels) +
             farStart;
    }
    return format(
               "the camera does not follow the program's model: the box's points lie %.3f "
               "pixels (RMS) from the best box the model gives, the frames scatter by %.3f "
               "pixels where their noise from frame to frame is %.4f; any settings would be "
               "wrong: ",
               fit.rmsPixels, fit.frameSpreadPixels, fit.frameNoisePixels) +
           VERDICT_CHESSBOARD_ADVICE;
  }
  // Judged relative to the box's size: a 60 by 80 box has a half diagonal of 50, so a centre at
  // (3, 4) lies 5 off the axis, or 10% of it.
  const double halfDiagonal = std::hypot(box.width, problem.box.depth) / 2;
  const double offAxis = std::hypot(fit.pose.centreX, fit.pose.centreY);
  if (!(offAxis >= VERDICT_MIN_OFF_AXIS * halfDiagonal)) {
    return format(
        "the box stands on the turntable's axis (its middle %.2g from it, within %.0f%% of its "
        "half diagonal): turning about its own middle, it cannot fix the settings; stand it well "
        "off the axis, in full view of the camera over the whole turn",
        offAxis, 100 * VERDICT_MIN_OFF_AXIS);
  }
  std::string loose;
  // Collects each setting over its limit instead of stopping at the first, so the message names
  // them together. The angles have fixed limits in degrees; the distance's limit is a share of the
  // fitted distance, as its unit is the user's.
  const auto check = [&](const char* name, double sigma, double limit, const char* unit) {
    if (sigma <= limit) return;
    if (!loose.empty()) loose += ", ";
    loose += std::string(name) + format(" (+- %.3g", sigma) + unit + ")";
  };
  check(fovName, fit.sigma.fov, VERDICT_MAX_SIGMA_DEGREES, " degrees");
  check("CAMERA_DISTANCE", fit.sigma.distance, VERDICT_MAX_SIGMA_DISTANCE * fit.geometry.distance,
        "");
  check("LASER_OFFSET", fit.sigma.offset, VERDICT_MAX_SIGMA_DEGREES, " degrees");
  if (!loose.empty()) {
    const BoxShare share = boxShare(problem, fit.geometry);
    std::string advice;
    // At most one of these three causes is named, the coarse quantisation before the missing edge
    // shares; a negative jpegQuality stands for unknown.
    if (sides.coarseJpeg && sides.jpegQuality >= 0) {
      advice = format(
          "; the laser images are quantised too coarsely (about JPEG quality %.0f) to read the "
          "box's height between rows: save them at quality 90 or finer",
          sides.jpegQuality);
    } else if (sides.coarseJpeg) {
      advice =
          "; the laser images' JPEG quantisation is unknown, so the box's height is taken in "
          "whole rows";
    } else if (!sides.edgeShares) {
      advice =
          "; the box's top and bottom edges show no share of a row, which leaves its height known "
          "only to a row";
    }
    // The shares as printed, in whole percent.
    const double widthPercent = std::round(100 * share.width);
    const double heightPercent = std::round(100 * share.height);
    // Compares the rounded values the message prints: a share of 0.496 counts as 50, so against a
    // limit of 50 it is not called too small while being shown as 50%.
    if (widthPercent < 100 * VERDICT_GOOD_WIDTH_SHARE ||
        heightPercent < 100 * VERDICT_GOOD_HEIGHT_SHARE) {
      advice += format(
          "; the box is %.0f%% of the picture's width at the turntable's axis and %.0f%% of its "
          "height: a larger box, or a scan from closer, of at least %.0f%% of the width and "
          "%.0f%% of the height fixes them better, standing off the axis in full view of the "
          "camera over the whole turn",
          widthPercent, heightPercent, 100 * VERDICT_GOOD_WIDTH_SHARE,
          100 * VERDICT_GOOD_HEIGHT_SHARE);
    } else if (advice.empty()) {
      // Only where no other cause was found, since it tells the user that the box's size is not
      // the problem.
      advice = format(
          "; the box, %.0f%% of the picture's width at the turntable's axis and %.0f%% of its "
          "height, is large enough: stand it well off the turntable's axis, in full view of the "
          "camera over the whole turn",
          widthPercent, heightPercent);
    }
    return "the scan cannot fix " + loose + advice;
  }
  const Geometry& g = fit.geometry;
  // Negated as a whole so that a NaN is refused too. It stands last so that the more specific
  // causes above are reported first.
  if (!(g.fov > 0 && g.fov < 180 && g.distance > 0 && g.offset > 0 && g.offset < 90)) {
    return "the fit ended outside the scanner's range: is the start near the true settings?";
  }
  return "";
}
