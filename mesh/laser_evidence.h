// Whether a scan's lit rows look like a laser line at all, measured on the
// frames as they are read: a laser image whose "stripe" the color image
// shows just as bright at the same pixel (the laser was off, or the color
// images stand in the laser images' place) gives rows the stripe test
// counts as lit but no line on the object. Levels are channel sums
// (0 .. 765).
#ifndef QUORVELLINTAX_TOOLS_MESH_LASER_EVIDENCE_H_
#define QUORVELLINTAX_TOOLS_MESH_LASER_EVIDENCE_H_

#include <cstddef>
#include <string>
#include <vector>

#include "profile/stripe.h"
#include "scan/profile_point.h"

// What the lit rows of some frames show, in counts of rows.
struct LaserEvidence {
  size_t litRows = 0;
  // Lit rows whose peak is below the clipped levels, where the two images
  // can be compared.
  size_t comparedRows = 0;
  // Compared rows whose color image at the stripe's column is within three
  // noise units of the laser image's peak there: the same picture, no laser
  // light added to the scene at that pixel.
  size_t unchangedRows = 0;
};

// The evidence of one frame's rows: its stripes and its points (the color
// image's channels at each row's column), one per examined row.
LaserEvidence frameEvidence(const std::vector<StripeRow>& stripes,
                            const std::vector<ProfilePoint>& points);

// The evidence of a and b together.
LaserEvidence combined(const LaserEvidence& a, const LaserEvidence& b);

// Empty when the lit rows look like a laser line; else why they do not, one
// phrase with the counts measured ("in 5990 of 6003 rows lit ..."): more
// than half the compared rows are unchanged in the color image. (A laser's
// rows match their color image's level by chance in a few hundredths of
// them.)
std::string laserLineDoubt(const LaserEvidence& evidence);

#endif  // QUORVELLINTAX_TOOLS_MESH_LASER_EVIDENCE_H_
