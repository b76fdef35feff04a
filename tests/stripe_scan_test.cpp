// The stripe of a row measured on synthesised scans, whose true stripe
// centre is known: the share of rows the camera sees judged lit, of rows it
// does not see judged unlit, and the centre's error against the whole
// column's, for several objects, stripe widths and peaks, with and without a
// back wall. Prints the figures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "aids/synth/render.h"
#include "aids/synth/scan_model.h"
#include "profile/laser_profile.h"
#include "scan/frame_names.h"
#include "tests/test_support.h"

namespace {

struct ScanCase {
  ShapeKind kind;
  const char* stripe;
  double fwhm, peak, wall;  // 0: the synthesiser's default width, peak, no wall
  double centreRms;         // bound of the centre's RMS error, pixels
};

struct Figures {
  long seen = 0, seenLit = 0, unseen = 0, unseenUnlit = 0, measured = 0;
  double centreSquares = 0, columnSquares = 0;
};

}  // namespace

TEST(StripeScan, LitRowsAndCentresOnSynthesisedScans) {
  const ScanGeometry g = scanGeometry(defaultScanSettings(), 320, 240, 16);
  // A stripe 1 px wide is sampled below its detail: its centroid leans
  // towards whole pixels, so it gets a wider bound.
  const ScanCase cases[] = {
      {ShapeKind::kVase, "default", 0, 0, 0, 0.08},
      {ShapeKind::kBox, "default", 0, 0, 0, 0.08},
      {ShapeKind::kSphere, "default", 0, 0, 0, 0.08},
      {ShapeKind::kVase, "default", 0, 0, 0.1, 0.08},
      {ShapeKind::kBox, "default", 0, 0, 0.1, 0.08},
      {ShapeKind::kSphere, "default", 0, 0, 0.1, 0.08},
      {ShapeKind::kVase, "4 px", 4, 0, 0, 0.08},
      {ShapeKind::kBox, "4 px", 4, 0, 0.1, 0.08},
      {ShapeKind::kSphere, "1 px", 1, 0, 0, 0.15},
      {ShapeKind::kVase, "saturated", 0, 900, 0, 0.08},
      {ShapeKind::kBox, "saturated", 0, 900, 0.1, 0.08},
      {ShapeKind::kSphere, "4 px saturated", 4, 900, 0, 0.08},
  };
  for (const ScanCase& c : cases) {
    const Shape shape = makeShape(c.kind, rowHeight(g, g.height / 2.0));
    PictureOptions options;
    options.wallDistance = c.wall;
    if (c.fwhm > 0) options.stripeSigma = c.fwhm / STRIPE_FWHM_PER_SIGMA;
    if (c.peak > 0) options.stripePeak = c.peak;
    TempDir dir;
    ASSERT_TRUE(writeScan(dir.path(), shape, g, options, 1));
    Figures f;
    for (int frame = 0; frame < g.frames; ++frame) {
      const std::string laser = dir.file(laserImageName(frame));
      const std::string color = dir.file(colorImageName(frame));
      const FrameProfile profile = processRawFrame(laser.c_str(), color.c_str(), frame, g.frames,
                                                   defaultScanSettings(), readFrameFile, {true});
      ASSERT_EQ(profile.stripes.size(), static_cast<size_t>(g.height));
      for (int y = 0; y < g.height; ++y) {
        const StripeRow& s = profile.stripes[static_cast<size_t>(y)];
        const StripeSample truth = stripeSample(shape, g, c.wall, frame, y);
        if (!truth.seen) {
          ++f.unseen;
          f.unseenUnlit += !s.lit;
          continue;
        }
        ++f.seen;
        if (!s.lit) continue;
        ++f.seenLit;
        ++f.measured;

        f.centreSquares += (s.centre - truth.column) * (s.centre - truth.column);
        f.columnSquares += (s.column - truth.column) * (s.column - truth.column);
      }
    }
    const std::string what =
        std::string(shapeName(c.kind)) + ", " + c.stripe + " stripe" + (c.wall > 0 ? ", wall" : "");
    const double litShare = f.seen > 0 ? static_cast<double>(f.seenLit) / f.seen : 1;
    const double unlitShare = f.unseen > 0 ? static_cast<double>(f.unseenUnlit) / f.unseen : 1;
    const double centreRms = std::sqrt(f.centreSquares / std::fmax(1, f.measured));
    const double columnRms = std::sqrt(f.columnSquares / std::fmax(1, f.measured));
    std::printf(
        "%-32s seen rows lit %6.2f %% of %5ld, unseen unlit %6.2f %% of %5ld, "
        "RMS centre %.3f px, column %.3f px\n",
        what.c_str(), 100 * litShare, f.seen, 100 * unlitShare, f.unseen, centreRms, columnRms);
    EXPECT_GT(f.seen, g.frames * g.height / 4) << what;
    EXPECT_GE(litShare, 0.98) << what;
    EXPECT_GE(unlitShare, 0.995) << what;
    EXPECT_LE(centreRms, c.centreRms) << what;
    EXPECT_LT(centreRms, columnRms / 2) << what;
  }
}
