// The scanner model's steps (one sine and cosine of the camera angle, the
// third angle's sine by the angle-difference formula, the half-pixel
// neighbours by the angle-sum formulas) against the plain law of sines,
// taken in long double, over the columns of pictures 16 to 8192 wide, fields
// of view 20 to 90 degrees and laser offsets 10 to 80 degrees; and their
// derivatives against Eigen's automatic ones of the plain form.
#include "calibrate/scanner_model.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <limits>
#include <random>
#include <unsupported/Eigen/AutoDiff>
#include <vector>

namespace {

using Long = long double;
constexpr double kEps = std::numeric_limits<double>::epsilon();

// The plain definition: rho = D sin(alpha) / sin(180 - (alpha + offset)),
// each angle in degrees times the program's factor.
// N is the number type of the column and the constants.
template <typename T, typename N>
T plainRho(const T& hfov, const T& distance, const T& offset, N column, N width) {
  using std::sin;
  const T alpha = (N(0.5) - column / width) * hfov;
  const T third = N(180) - (alpha + offset);
  const N factor = N(MODEL_DEG_TO_RAD);
  return distance * sin(alpha * factor) / sin(third * factor);
}

struct Case {
  double hfov, distance, offset, width, column;
};

// The third angle of a case, degrees: the cases keep it within 5 .. 175,
// where the laser's line and the camera's ray cross ahead of the camera.
double thirdDegrees(const Case& c) {
  return 180 - ((0.5 - c.column / c.width) * c.hfov + c.offset);
}

// Edge cases (the extreme settings at the picture's ends, its middle and
// half a pixel beside it) and random ones, all with a third angle in range.
std::vector<Case> cases() {
  std::vector<Case> all;
  const double widths[] = {16, 640, 1280, 8192};
  const double fovs[] = {20, 50, 90};
  const double offsets[] = {10, 45, 80};
  for (const double w : widths) {
    const double columns[] = {0, 0.5, w / 2 - 0.5, w / 2, w / 2 + 0.5, w - 0.5, w};
    for (const double fov : fovs) {
      for (const double offset : offsets) {
        for (const double column : columns) all.push_back({fov, 0.3, offset, w, column});
      }
    }
  }
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int k = 0; k < 20000; ++k) {
    const double w = widths[k % 4];
    all.push_back(
        {20 + 70 * unit(random), 0.1 + unit(random), 10 + 70 * unit(random), w, w * unit(random)});
  }
  std::vector<Case> kept;
  for (const Case& c : all) {
    const double third = thirdDegrees(c);
    if (third >= 5 && third <= 175) kept.push_back(c);
  }
  return kept;
}

// The plain definition's own error in double where long double is no
// wider (as on ARM): the third angle in degrees carries 180's rounding.
double referenceSlack(const Case& c) {
  if (std::numeric_limits<Long>::digits > std::numeric_limits<double>::digits) return 0;
  const double thirdRad = thirdDegrees(c) * MODEL_DEG_TO_RAD;
  return 4 * kEps * 180 * MODEL_DEG_TO_RAD / std::fabs(std::tan(thirdRad));
}

Long referenceRho(const Case& c, double column) {
  return plainRho<Long, Long>(c.hfov, c.distance, c.offset, column, c.width);
}

// The error that the roundings of a case's angles carry into rho, relative
// to rho, besides the few roundings of its own steps: the camera angle's
// (its fraction 0.5 - column / width is good to its rounding, not to its
// own size near the middle; alike in the plain form) through both sines,
// and the offset's through the third angle's sine, which is steep where
// that angle nears 0 or 180 degrees.
double angleShare(const Case& c, double column) {
  const Long fraction = Long(0.5) - Long(column) / Long(c.width);
  const double alphaRad = static_cast<double>(fraction) * c.hfov * MODEL_DEG_TO_RAD;
  const double thirdRad =
      (180 - (static_cast<double>(fraction) * c.hfov + c.offset)) * MODEL_DEG_TO_RAD;
  const double steep = 1 / std::fabs(std::tan(thirdRad));
  const double alphaError =
      kEps + (fraction == 0 ? 0 : static_cast<double>(kEps / 2 / std::fabs(fraction)));
  return alphaError * (1 + std::fabs(alphaRad) * steep) +
         2 * kEps * c.offset * MODEL_DEG_TO_RAD * steep;
}

TEST(ScannerModel, RhoMatchesThePlainLawOfSines) {
  for (const Case& c : cases()) {
    const double rho = modelRho(c.hfov, c.distance, c.offset, c.column, c.width);
    const Long reference = referenceRho(c, c.column);
    if (reference == 0) {
      EXPECT_EQ(rho, 0) << c.column << " of " << c.width;
      continue;
    }
    const double error = static_cast<double>(std::fabs((rho - reference) / reference));
    const double share = angleShare(c, c.column) + referenceSlack(c);
    EXPECT_LE(error, 4 * kEps + share)
        << c.hfov << " " << c.offset << " " << c.column << " of " << c.width;
  }
}

TEST(ScannerModel, HalfPixelNeighboursMatchTheirColumns) {
  for (const Case& c : cases()) {
    const ModelTerms<double> terms = modelTerms(c.hfov, c.distance, c.offset);
    const SineCosine<double> at = sineCosine(modelAngleRad(terms, c.column, c.width));
    const SineCosine<double> half = sineCosine(0.5 / c.width * c.hfov * MODEL_DEG_TO_RAD);
    const double neighbours[] = {modelRhoAt(terms, angleSum(at, half)),
                                 modelRhoAt(terms, angleDifference(at, half))};
    const double columns[] = {c.column - 0.5, c.column + 0.5};
    for (int side = 0; side < 2; ++side) {
      Case beside = c;
      beside.column = columns[side];
      const double third = thirdDegrees(beside);
      if (third < 5 || third > 175) continue;
      const Long reference = referenceRho(c, columns[side]);
      // The neighbours' angles carry the column's angle's rounding (as an
      // absolute error of the angle): allow its share of the distance, and
      // a few roundings of the distance itself.
      const Long slope =
          Long(c.distance) / std::fabs(std::sin(Long(third) * Long(MODEL_DEG_TO_RAD)));
      const double bound = static_cast<double>(8 * kEps * std::fabs(reference) +
                                               4 * kEps * slope * Long(c.hfov * MODEL_DEG_TO_RAD) +
                                               referenceSlack(beside) * std::fabs(reference));
      EXPECT_LE(std::fabs(static_cast<double>(neighbours[side] - reference)), bound)
          << c.hfov << " " << c.offset << " " << columns[side] << " of " << c.width;
    }
  }
}

TEST(ScannerModel, DerivativesMatchThePlainForm) {
  using Dual = Eigen::AutoDiffScalar<Eigen::Vector3d>;
  for (const Case& c : cases()) {
    const Dual hfov(c.hfov, 3, 0), distance(c.distance, 3, 1), offset(c.offset, 3, 2);
    const Dual rho = modelRho(hfov, distance, offset, c.column, c.width);
    const Dual plain = plainRho<Dual, double>(hfov, distance, offset, c.column, c.width);
    EXPECT_EQ(rho.derivatives().size(), 3);
    // Each derivative against the plain form's: a few roundings of the
    // largest of them times their unit (a degree, the distance), plus the
    // plain form's own error through its third angle's rounding.
    const double scale = std::fabs(plain.derivatives()[0]) + std::fabs(plain.derivatives()[2]) +
                         std::fabs(plain.derivatives()[1]) * c.distance;
    const double thirdRad = thirdDegrees(c) * MODEL_DEG_TO_RAD;
    const double slack = 8 * kEps * 180 * MODEL_DEG_TO_RAD / std::fabs(std::tan(thirdRad));
    for (int k = 0; k < 3; ++k) {
      EXPECT_LE(std::fabs(rho.derivatives()[k] - plain.derivatives()[k]),
                (32 * kEps + slack) * scale)
          << k << ": " << c.hfov << " " << c.offset << " " << c.column << " of " << c.width;
    }
    EXPECT_LE(std::fabs(rho.value() - plain.value()),
              (8 * kEps + slack) * std::fabs(plain.value()) + 4 * kEps * c.distance);
  }
}

TEST(ScannerModel, AngleSumAndDifference) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> angle(-1.6, 1.6);
  for (int k = 0; k < 10000; ++k) {
    const double a = angle(random), b = angle(random) / 64;
    const SineCosine<double> sum = angleSum(sineCosine(a), sineCosine(b));
    const SineCosine<double> difference = angleDifference(sineCosine(a), sineCosine(b));
    EXPECT_NEAR(sum.sin, static_cast<double>(std::sin(Long(a) + Long(b))), 4 * kEps);
    EXPECT_NEAR(sum.cos, static_cast<double>(std::cos(Long(a) + Long(b))), 4 * kEps);
    EXPECT_NEAR(difference.sin, static_cast<double>(std::sin(Long(a) - Long(b))), 4 * kEps);
    EXPECT_NEAR(difference.cos, static_cast<double>(std::cos(Long(a) - Long(b))), 4 * kEps);
  }
}

}  // namespace
