#include "mesh/laser_evidence.h"

#include <cmath>

namespace {

// A lit row's laser image is the same as its color image at the stripe's
// column when the two levels are within this many noise units of the row:
// the sensor's noise and JPEG's rounding, and no laser light added.
constexpr double UNCHANGED_NOISE = 3;

// A peak at or above this level (250 in each channel) may be clipped, and a
// bright color image too: the two are then alike whether the laser was on
// or not, so such rows are not compared.
constexpr double CLIPPED_LEVEL = 750;

std::string rows(size_t count) { return std::to_string(count) + (count == 1 ? " row" : " rows"); }

// Whether more than half of `all` is `count` (count <= all).
bool mostOf(size_t count, size_t all) { return count > all - count; }

}  // namespace

LaserEvidence frameEvidence(const std::vector<StripeRow>& stripes,
                            const std::vector<ProfilePoint>& points) {
  LaserEvidence evidence;
  const size_t count = stripes.size() < points.size() ? stripes.size() : points.size();
  for (size_t r = 0; r < count; ++r) {
    const StripeRow& stripe = stripes[r];
    if (!stripe.lit) continue;
    ++evidence.litRows;
    if (!(stripe.peak < CLIPPED_LEVEL)) continue;
    ++evidence.comparedRows;
    const ProfilePoint& p = points[r];
    const double colour = (static_cast<double>(p.red4) + p.green4 + p.blue4) * 4;
    evidence.unchangedRows += std::fabs(colour - stripe.peak) <= UNCHANGED_NOISE * stripe.noise;
  }
  return evidence;
}

LaserEvidence combined(const LaserEvidence& a, const LaserEvidence& b) {
  LaserEvidence sum;
  sum.litRows = a.litRows + b.litRows;
  sum.comparedRows = a.comparedRows + b.comparedRows;
  sum.unchangedRows = a.unchangedRows + b.unchangedRows;
  return sum;
}

std::string laserLineDoubt(const LaserEvidence& evidence) {
  if (evidence.comparedRows > 0 && mostOf(evidence.unchangedRows, evidence.comparedRows)) {
    return "the laser images show no laser line: in " + std::to_string(evidence.unchangedRows) +
           " of " + rows(evidence.comparedRows) +
           " lit the color image is the same as the laser image at the stripe, where a laser "
           "adds its light (was the laser off, or are the color images in the laser images' "
           "place?)";
  }
  return "";
}
