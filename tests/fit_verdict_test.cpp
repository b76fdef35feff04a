// The calibration's verdict on a fit: the box's share of the picture, and
// the refusal of a fit whose settings are loose, which names the loose
// settings and, for a box too small in the picture, asks for a larger box
// or a scan from closer; a box on the axis. Fits made by hand.
#include "calibrate/fit_verdict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A problem that passes every check but the uncertainties: enough frames, a
// height that fits, every point kept.
FitProblem problem(bool turned, BoxSize box, double heightRows, double jpegQuality = 90,
                   bool edgeShares = true) {
  FitProblem p;
  p.turned = turned;
  p.width = 640;
  p.rowCount = 480;
  p.frameCount = 200;
  p.box = box;
  p.sides.framesSeen = 100;
  p.sides.heightRows = heightRows;
  p.sides.edgeShares = edgeShares;
  p.sides.jpegQuality = jpegQuality;
  p.sides.coarseJpeg = !(jpegQuality >= SIDE_SHARES_MIN_QUALITY);
  p.sides.points.resize(1000);
  return p;
}

BoxFit fit(Geometry geometry, Geometry sigma) {
  BoxFit f;
  f.finite = true;
  f.geometry = geometry;
  f.sigma = sigma;
  f.pose = {0.05, 0.02, 0.3};  // well off the axis
  f.used = 1000;
  f.rmsPixels = 0.02;
  return f;
}

}  // namespace

TEST(CalibrateVerdict, BoxShareOfThePicture) {
  const struct {
    const char* what;
    bool turned;
    BoxSize box;
    double heightRows;
    Geometry geometry;
    double width, height;  // the shares expected
  } cases[] = {
      // The picture at the axis is 2 x 0.3 x tan 25 = 0.2798 wide.
      {"upright", false, {0.14, 0.07, 0.1}, 240, {50, 0.3, 45}, 0.14 / 0.2798, 0.5},
      {"the depth the longer side",
       false,
       {0.07, 0.14, 0.1},
       120,
       {50, 0.3, 45},
       0.14 / 0.2798,
       0.25},
      // Turned: the horizontal field of view is 4/5 of the first setting's.
      {"turned",
       true,
       {0.1, 0.05, 0.2},
       384,
       {50, 0.3, 45},
       0.1 / (0.6 * std::tan(20 * kPi / 180)),
       0.8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BoxShare share = boxShare(problem(c.turned, c.box, c.heightRows), c.geometry);
    EXPECT_NEAR(share.width, c.width, 1e-3);
    EXPECT_NEAR(share.height, c.height, 1e-9);
  }
}

TEST(CalibrateVerdict, LooseSettingsAreNamedWithWhatWouldFixThem) {
  const Geometry g = {50, 0.3, 45};
  const struct {
    const char* what;
    BoxSize box;
    double heightRows;
    Geometry sigma;
    double jpegQuality;
    bool shares;              // the box's edges show shares
    std::string has, hasNot;  // in the refusal ("" for a fit that stands)
  } cases[] = {
      {"every setting fixed", {0.14, 0.07, 0.2}, 400, {0.05, 0.0003, 0.02}, 90, true, "", ""},
      {"a small box, the distance loose",
       {0.06, 0.03, 0.08},
       190,
       {0.3, 0.002, 0.1},
       90,
       true,
       "cannot fix CAMERA_DISTANCE (+- 0.002); the box is 21% of the picture's width at the "
       "turntable's axis and 40% of its height: a larger box, or a scan from closer, of at least "
       "40% of the width and 60% of the height",
       "HFOV"},
      {"a narrow box, the field of view and offset loose",
       {0.08, 0.04, 0.2},
       400,
       {0.8, 0.001, 0.6},
       90,
       true,
       "cannot fix CAMERA_HFOV (+- 0.8 degrees), LASER_OFFSET (+- 0.6 degrees); the box is 29% "
       "of the picture's width",
       "large enough"},
      {"a low box",
       {0.14, 0.07, 0.08},
       190,
       {0.8, 0.001, 0.1},
       90,
       true,
       "a larger box, or a scan from closer",
       "DISTANCE"},
      {"a large box, loose all the same",
       {0.14, 0.07, 0.2},
       400,
       {0.8, 0.001, 0.1},
       90,
       true,
       "cannot fix CAMERA_HFOV (+- 0.8 degrees); the box, 50% of the picture's width at the "
       "turntable's axis and 83% of its height, is large enough: stand it well off the "
       "turntable's axis",
       "a larger box"},
      // Coarse quantisation leaves the height to a row: finer pictures help.
      {"a large box in coarse pictures",
       {0.14, 0.07, 0.2},
       400,
       {0.8, 0.001, 0.1},
       75,
       true,
       "cannot fix CAMERA_HFOV (+- 0.8 degrees); the laser images are quantised too coarsely "
       "(about JPEG quality 75) to read the box's height between rows: save them at quality 90 "
       "or finer",
       "large enough"},
      {"a small box in coarse pictures",
       {0.06, 0.03, 0.08},
       190,
       {0.3, 0.002, 0.1},
       60,
       true,
       "(about JPEG quality 60) to read the box's height between rows: save them at quality 90 "
       "or finer; the box is 21% of the picture's width",
       "large enough"},
      // Edges on row boundaries, or rows sampled at their centres.
      {"edges without shares",
       {0.14, 0.07, 0.2},
       400,
       {0.8, 0.001, 0.1},
       90,
       false,
       "; the box's top and bottom edges show no share of a row, which leaves its height known "
       "only to a row",
       "large enough"},
      // 0.112 / 0.2798 = 40.03 %, 288 of 480 rows 60 %: no larger box asked for.
      {"a box of just the shares asked for",
       {0.112, 0.056, 0.2},
       288,
       {0.8, 0.001, 0.1},
       90,
       true,
       "the box, 40% of the picture's width at the turntable's axis and 60% of its height, is "
       "large enough",
       "a larger box"},
      {"pictures of unknown quantisation",
       {0.14, 0.07, 0.2},
       400,
       {0.8, 0.001, 0.1},
       -1,
       true,
       "the laser images' JPEG quantisation is unknown",
       "large enough"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string refusal =
        fitRefusal(problem(false, c.box, c.heightRows, c.jpegQuality, c.shares), fit(g, c.sigma),
                   "CAMERA_HFOV");
    if (c.has.empty()) {
      EXPECT_EQ(refusal, "");
      continue;
    }
    EXPECT_NE(refusal.find(c.has), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find(c.hasNot), std::string::npos) << refusal;
  }
}

// A box standing on the turntable's axis is refused, however tight its
// settings look; a fifth of its half diagonal off the axis, it stands.
TEST(CalibrateVerdict, BoxOnTheAxisIsRefused) {
  const BoxSize box = {0.12, 0.05, 0.2};  // half diagonal 0.065
  const struct {
    double centreX, centreY;
    bool refused;
  } cases[] = {{0, 0, true}, {0.008, -0.009, true}, {0.013, 0.001, false}, {-0.04, 0.03, false}};
  for (const auto& c : cases) {
    BoxFit f = fit({50, 0.3, 45}, {0.05, 0.0003, 0.02});
    f.pose = {c.centreX, c.centreY, 0.4};
    const std::string refusal = fitRefusal(problem(false, box, 400), f, "CAMERA_HFOV");
    SCOPED_TRACE(refusal);
    EXPECT_EQ(refusal.find("the box stands on the turntable's axis") == 0, c.refused);
    if (!c.refused) {
      EXPECT_EQ(refusal, "");
    }
  }
}

// A camera that does not follow the program's model: the frames' residuals
// scatter far beyond their noise from frame to frame, and the fit is refused
// with the chessboard calibration as the way out. Below the floor, or with
// frames that scatter by their noise alone, the fit stands.
TEST(CalibrateVerdict, CameraOffTheModelIsRefused) {
  const struct {
    const char* what;
    double rms, spread, noise;
    bool refused;
  } cases[] = {
      // As measured: the synthesiser's model cameras, and its pinhole ones.
      {"a model camera", 0.013, 0.0053, 0.0043, false},
      {"a model camera, the spread the largest seen over the noise", 0.013, 0.0093, 0.0046, false},
      {"a pinhole camera", 0.222, 0.238, 0.019, true},
      {"a pinhole camera, the spread the least over the noise", 0.131, 0.124, 0.027, true},
      // A noisy camera that follows the model: large residuals, but the
      // frames scatter by their noise.
      {"noisy frames", 0.3, 0.12, 0.1, false},
      // An error of the model too small to matter.
      {"below the floor", 0.04, 0.04, 0.004, false},
  };
  const BoxSize box = {0.14, 0.07, 0.2};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BoxFit f = fit({50, 0.3, 45}, {0.05, 0.0003, 0.02});
    f.rmsPixels = c.rms;
    f.frameSpreadPixels = c.spread;
    f.frameNoisePixels = c.noise;
    const std::string refusal = fitRefusal(problem(false, box, 400), f, "CAMERA_HFOV");
    if (!c.refused) {
      EXPECT_EQ(refusal, "");
      continue;
    }
    EXPECT_EQ(refusal.rfind("the camera does not follow the program's model", 0), 0u) << refusal;
    EXPECT_NE(refusal.find("quorvellintax-calibrate --chessboard 9x6 --square S -o scanner.yml"),
              std::string::npos)
        << refusal;
    EXPECT_EQ(refusal.find('\n'), std::string::npos);
  }
}

// Points far off a box of the given size: the size is asked for, and where
// the frames scatter far beyond their noise (a lens bends them farther off
// than a pinhole) the chessboard calibration is named beside it.
TEST(CalibrateVerdict, PointsOffTheBoxNameTheCameraWhereTheFramesScatter) {
  const struct {
    double spread, noise;
    bool chessboard;
  } cases[] = {{1.379, 0.1009, true}, {0.3, 0.25, false}};
  for (const auto& c : cases) {
    BoxFit f = fit({50, 0.3, 45}, {0.05, 0.0003, 0.02});
    f.rmsPixels = 1.16;
    f.frameSpreadPixels = c.spread;
    f.frameNoisePixels = c.noise;
    const std::string refusal =
        fitRefusal(problem(false, {0.14, 0.07, 0.2}, 400), f, "CAMERA_HFOV");
    SCOPED_TRACE(refusal);
    EXPECT_EQ(refusal.rfind("the points do not lie on a box of 0.14 by 0.07", 0), 0u);
    EXPECT_EQ(refusal.find("--chessboard 9x6") != std::string::npos, c.chessboard);
  }
}

namespace {

// The box as a scan measures it: its lengths, the fit's RMS in pixels, and
// one standard uncertainty for each length's logarithm, independent.
BoxMeasure measured(BoxSize size, double rmsPixels, double logSigma) {
  BoxMeasure m;
  m.found = true;
  m.size = size;
  m.rmsPixels = rmsPixels;
  for (int i = 0; i < 3; ++i) m.logCovariance[i][i] = logSigma * logSigma;
  return m;
}

}  // namespace

// The measured box against the given size: the ratios of its lengths, within
// VERDICT_SIZE_SHARE and their uncertainties; unknown where the shape's fit
// is off the model or its ratios are loose.
TEST(CalibrateVerdict, MeasuredSizeAgainstTheGivenOne) {
  const BoxSize given = {0.12, 0.06, 0.15};
  const struct {
    const char* what;
    BoxMeasure measure;
    SizeVerdict verdict;
  } cases[] = {
      {"as given", measured({0.12, 0.06, 0.147}, 0.012, 0.005), SizeVerdict::AGREES},
      {"scaled alike", measured({0.24, 0.12, 0.3}, 0.012, 0.005), SizeVerdict::AGREES},
      {"the height 4 % off", measured({0.12, 0.06, 0.156}, 0.012, 0.005), SizeVerdict::AGREES},
      {"the width 17 % off", measured({0.1, 0.06, 0.15}, 0.012, 0.005), SizeVerdict::DISAGREES},
      {"the depth 7 % off", measured({0.12, 0.064, 0.15}, 0.012, 0.005), SizeVerdict::DISAGREES},
      // 7 % within three of its uncertainties, 3 %.
      {"the depth 7 % off, loosely", measured({0.12, 0.064, 0.15}, 0.012, 0.0212),
       SizeVerdict::AGREES},
      {"a ratio looser than the share", measured({0.1, 0.06, 0.15}, 0.012, 0.04),
       SizeVerdict::UNKNOWN},
      {"off the model", measured({0.1, 0.06, 0.15}, 0.2, 0.005), SizeVerdict::UNKNOWN},
      {"not measured", BoxMeasure(), SizeVerdict::UNKNOWN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(compareSize(c.measure, given), c.verdict);
  }
}

// The refusal names the cause the measure shows: a size given wrong first,
// before any advice on the box's share or the start; a start far off where
// the box measures as given; neither where the measure tells nothing. The
// box's size is asked about only where the measure disagrees with it.
TEST(CalibrateVerdict, RefusalsNameTheCauseTheMeasureShows) {
  const Geometry g = {50, 0.3, 45};
  const Geometry loose = {0.8, 0.004, 0.6};
  BoxFit unclosed = fit(g, {0.05, 0.0003, 0.02});
  unclosed.plainHeightRows = -3.76;  // the weighted fit closes it: 357 rows against 357.1
  BoxFit offBox = fit(g, {0.05, 0.0003, 0.02});
  offBox.used = 760;
  offBox.rmsPixels = 0.41;
  offBox.frameSpreadPixels = 0.45;
  offBox.frameNoisePixels = 0.045;
  const struct {
    const char* what;
    BoxSize box;
    double heightRows;
    BoxFit fit;
    BoxMeasure measure;
    std::string refusal;      // its start, or all of it
    std::string has, hasNot;  // in it
  } cases[] = {
      // 0.10 for 0.12: by the given size 36 % of the picture's width, by the
      // box's own 43 %.
      {"a mistyped width",
       {0.10, 0.06, 0.15},
       357,
       fit(g, loose),
       measured({0.1197, 0.06, 0.1469}, 0.012, 0.02),
       "the box measures about 0.12 x 0.06 x 0.147 in the start settings' unit; you gave 0.1 x "
       "0.06 x 0.15: is that the box's size?",
       "",
       "a larger box"},
      {"a start far off, the height unclosed",
       {0.12, 0.06, 0.15},
       357,
       unclosed,
       measured({0.12, 0.0602, 0.1467}, 0.013, 0.02),
       "the fit cannot close the box's height: its sides span 357.0 examined rows, but a box 0.15 "
       "high spans 360.8 with the settings that fit its sides best; the box's shape fits the "
       "program's model (0.013 pixels RMS) and measures as given, so the start is too far from "
       "the true settings: give a start within a tenth of them",
       "",
       "box's size?"},
      {"a start far off, the points off the box",
       {0.12, 0.06, 0.15},
       357,
       offBox,
       measured({0.12, 0.0602, 0.1467}, 0.013, 0.02),
       "the points do not lie on a box of 0.12 by 0.06 with the settings fitted from the start",
       "so the start is too far from the true settings",
       "does not follow"},
      {"points off the box, the measure unknown",
       {0.12, 0.06, 0.15},
       357,
       offBox,
       BoxMeasure(),
       "the points do not lie on a box of 0.12 by 0.06",
       "; the camera does not follow the program's model (the frames scatter by 0.450 pixels",
       "box's size?"},
      {"a box too small in the picture",
       {0.04, 0.02, 0.06},
       143,
       fit(g, {0.687, 0.0029, 0.1}),
       measured({0.0448, 0.02, 0.0317}, 0.010, 0.5),
       "the scan cannot fix CAMERA_HFOV (+- 0.687 degrees), CAMERA_DISTANCE (+- 0.0029); the "
       "box is 14% of the picture's width at the turntable's axis and 30% of its height: a "
       "larger box, or a scan from closer",
       "",
       "box's size?"},
      {"a large box, loose all the same",
       {0.14, 0.07, 0.2},
       400,
       fit(g, loose),
       measured({0.14, 0.07, 0.2}, 0.012, 0.02),
       "the scan cannot fix CAMERA_HFOV",
       "is large enough",
       "a larger box"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string refusal =
        fitRefusal(problem(false, c.box, c.heightRows), c.fit, "CAMERA_HFOV", c.measure);
    EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << refusal;
    EXPECT_NE(refusal.find(c.has), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find(c.hasNot), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find('\n'), std::string::npos);
  }
}
