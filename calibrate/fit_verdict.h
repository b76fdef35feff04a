// Whether a fit may be trusted: the scan must show enough of the box, the
// points must lie on a box of the given size, and the scan must fix each of
// the three settings well inside the calibration's promise (0.1 degrees for
// the angles, 0.2 % for the distance). Otherwise the calibration refuses,
// saying what is missing, rather than print a confident wrong answer.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_FIT_VERDICT_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_FIT_VERDICT_H_

#include <string>

#include "calibrate/box_fit.h"
#include "calibrate/box_measure.h"

// Frames that must show a side of the box: at least this many, and a tenth.
constexpr int VERDICT_MIN_FRAMES = 12;
// Most RMS distance of the kept points from the outline, pixels, and the
// least share of the box's rows kept.
constexpr double VERDICT_MAX_RMS_PIXELS = 1.0;
constexpr double VERDICT_MIN_KEPT = 0.9;
// Most the box's rows may differ from the rows its given height spans.
constexpr double VERDICT_MAX_HEIGHT_ROWS = 3;
// A camera that follows the program's model leaves the fit's points off
// the outline by its stripe centres' noise alone, and the frames' mean
// residuals scatter by their noise from frame to frame (BoxFit's
// frameSpreadPixels against frameNoisePixels: 0.7 to 2.0 times it, the
// residual 0.012 to 0.018 pixels RMS, on the synthesiser's model cameras).
// A camera that does not (a pinhole's rays, a lens, a tilt) leaves an error
// that changes slowly with the turn: the frames scatter by more than
// VERDICT_MODEL_SPREAD_RATIO times their noise (4.1 to 12 times, 0.13 to
// 0.63 pixels RMS, on the synthesiser's pinhole scans), and the fit
// is refused where its residual is also above VERDICT_MODEL_FLOOR_PIXELS.
constexpr double VERDICT_MODEL_SPREAD_RATIO = 3;
constexpr double VERDICT_MODEL_FLOOR_PIXELS = 0.05;
// The way out named by that refusal.
extern const char VERDICT_CHESSBOARD_ADVICE[];
// A box whose middle stands within this share of its half diagonal from
// the turntable's axis stands on the axis: it turns about its own middle,
// and its sides fix the settings only loosely and by its corners.
constexpr double VERDICT_MIN_OFF_AXIS = 0.2;
// Largest standard uncertainties accepted: a third of the promise.
constexpr double VERDICT_MAX_SIGMA_DEGREES = 0.5;
constexpr double VERDICT_MAX_SIGMA_DISTANCE = 0.005;  // of the distance

// The box's share of the picture with the fitted settings: its width (the
// longer of its width and depth) over the picture's width at the
// turntable's axis, 2 D tan(HFOV / 2), and its rows over the examined rows.
// A box smaller than VERDICT_GOOD_WIDTH_SHARE or VERDICT_GOOD_HEIGHT_SHARE
// of the picture leaves the field of view and the distance loosely fixed
// (the bench's scanners at 640 x 480 need about these shares for 0.1
// degrees and 0.2 %, docs/calibrate.md): a refusal for a loose setting then
// asks for a larger box or a scan from closer.
struct BoxShare {
  double width, height;
};
constexpr double VERDICT_GOOD_WIDTH_SHARE = 0.4;
constexpr double VERDICT_GOOD_HEIGHT_SHARE = 0.6;
BoxShare boxShare(const FitProblem& problem, const Geometry& geometry);

// Most a measured length (BoxMeasure, scaled to the given size) may differ
// from the given one, as a share of it: the box's shape fixes its width
// over its depth to a few thousandths, its height over them less well (the
// field of view and LASER_OFFSET trade against each other there: 2 % on the
// synthesiser's scans). And most RMS pixels of the shape's fit for its
// measure to count (the stripe centres' noise on a camera of the model).
constexpr double VERDICT_SIZE_SHARE = 0.05;
// A ratio of two measured lengths disagrees with the given one beyond this
// many of its standard uncertainties (and VERDICT_SIZE_SHARE).
constexpr double VERDICT_SIZE_COVER = 3;
constexpr double VERDICT_SHAPE_MAX_RMS_PIXELS = VERDICT_MODEL_FLOOR_PIXELS;

// The box measured against the given size: unknown where the shape's fit
// is off the model or leaves a ratio of two lengths looser than
// VERDICT_SIZE_SHARE; else it disagrees where a ratio differs from the
// given one by more than VERDICT_SIZE_SHARE and VERDICT_SIZE_COVER of its
// uncertainties.
enum class SizeVerdict { UNKNOWN, AGREES, DISAGREES };
SizeVerdict compareSize(const BoxMeasure& measured, const BoxSize& given);

// The reason to refuse the fit, one line, or empty when it stands. With
// the box measured (measureBoxShape scaled to the given size; not found
// when it is not measured), a measure that disagrees with the given size is
// named first, and one that fits the model and agrees with it puts a fit
// that misses the box down to the start.
std::string fitRefusal(const FitProblem& problem, const BoxFit& fit, const char* fovName,
                       const BoxMeasure& measured = BoxMeasure());

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_FIT_VERDICT_H_
