// The laser stripe of one examined row, beyond the program's whole-pixel
// column: whether the row really saw the laser, and the stripe's centre
// between pixels. For tools (meshing, calibration) that ask for it through
// processRawFrame; the program's own points use only the column.
//
// Brightness here is a pixel's channel sum, red + green + blue (0 .. 765),
// which orders pixels as the column search's brightness does. All of it is
// integer arithmetic or double steps in the order written, the same on every
// target.
#ifndef QUORVELLINTAX_PROFILE_STRIPE_H_
#define QUORVELLINTAX_PROFILE_STRIPE_H_

#include <cstddef>

// Pixels on each side of the column that may belong to the stripe: the
// centre is taken within column +- STRIPE_WINDOW.
constexpr int STRIPE_WINDOW = 8;
// The background beside the stripe: STRIPE_FLANK pixels on each side, just
// beyond the window.
constexpr int STRIPE_FLANK = 16;
// A lit row's peak stands at least STRIPE_LIT_NOISE noise units and
// STRIPE_LIT_MARGIN channel-sum levels (15 per channel) above the background.
constexpr double STRIPE_LIT_NOISE = 8;
constexpr double STRIPE_LIT_MARGIN = 45;
// A stripe pixel stands more than STRIPE_PIXEL_NOISE noise units above the
// background; a lit peak needs a neighbour that does (a lone hot pixel is
// not a stripe).
constexpr double STRIPE_PIXEL_NOISE = 3;
// The centre is taken from the pixels standing more than STRIPE_CUT of the
// contrast (and STRIPE_PIXEL_NOISE noise units) above the background: the
// stripe's core, clear of the ambient light around it.
constexpr double STRIPE_CUT = 0.125;
// The noise is never taken below one level (JPEG's rounding).
constexpr double STRIPE_MIN_NOISE = 1;

struct StripeRow {
  bool lit = false;
  int column = -1;        // the program's column (laserColumn), -1 for a dark row
  double centre = -1;     // the stripe's centre column (integer c is pixel c); -1 for a dark row
  int pixels = 0;         // stripe pixels the centre is taken from
  double peak = 0;        // level (channel sum) at the column
  double background = 0;  // level beside the stripe: the brighter flank's median
  double noise = 0;       // its spread: 1.4826 x the flanks' median absolute deviation
  double contrast = 0;    // peak - background
};

// The stripe of a decoded row of `width` pixels of LASER_PIXEL_BYTES bytes
// (red, green, blue, filler), whose laser column is `column` (laserColumn's
// result; -1 or a column outside the row gives an unlit row with centre -1).
//
// Background and noise come from the row itself: each flank's median channel
// sum (the row's own pixels when neither flank exists, in a row narrower than
// the window), the brighter one as the background, and the flanks' deviations
// from their own medians for the noise, so ambient light and a change of
// scene under the stripe do not count as laser. Lit: contrast of at least
// max(STRIPE_LIT_NOISE x noise, STRIPE_LIT_MARGIN) and a neighbour of the
// column more than STRIPE_PIXEL_NOISE x noise above the background.
//
// Centre: the threshold is the larger of STRIPE_CUT x contrast and
// STRIPE_PIXEL_NOISE x noise; from the column outwards on each side, while
// pixels stand more than the threshold above the background, at most
// STRIPE_WINDOW pixels, the centroid of the column and those pixels weighted
// by their height above background + threshold. Symmetric in intensity, so
// a saturated flat top and widths up to the window keep their middle. Given
// for unlit rows too (then the column or near it).
StripeRow findStripe(const unsigned char* row, size_t width, int column);

// Exactly findStripe(row, width, column).lit, bit for bit, most rows decided
// without the flanks' medians: the background lies between the greater of
// the flanks' least levels and the greater of their greatest, and the
// deviations' median is at most the widest flank's spread, which settles a
// clearly dark or clearly lit row. Taken first from the flanks' least and
// greatest bytes of each channel (cheapest, loosest), then from their
// channel sums' second least and second greatest; only the rest take the
// whole test.
bool stripeLit(const unsigned char* row, size_t width, int column);

// The lit test alone as a stripe: lit (stripeLit's) and column as findStripe
// gives them, the other fields at their defaults, for callers that read
// only those two.
StripeRow litStripe(const unsigned char* row, size_t width, int column);

// The same on a row of `width` levels of any brightness measure (levels[x]
// for pixel x) in place of channel sums: the background, noise, contrast and
// centre as above, in the levels' own units. The lit decision keeps its
// margin of STRIPE_LIT_MARGIN levels, which is a channel sum's; a caller
// with levels of another scale takes the lit rows from findStripe.
StripeRow findStripeInLevels(const double* levels, size_t width, int column);

#endif  // QUORVELLINTAX_PROFILE_STRIPE_H_
