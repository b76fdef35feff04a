// The laser's own light in a row of a laser image. A laser image holds the
// laser stripe on top of whatever ambient light reaches the scene, and that
// light (the box's print, its edges, the shading of its faces) shifts the
// stripe's centre by hundredths of a pixel, alike in every row of a frame.
// The frame's color image shows the same scene without the laser, so the
// ambient light is taken out as the share of the color image's light that
// the laser image shows away from the stripe. The light is measured as luma
// (0.299 red + 0.587 green + 0.114 blue), which JPEG keeps at full
// resolution where its chroma is subsampled: the color image's is its JPEG's
// own Y where it has one (scan_columns.cpp), the laser image's from its
// pixels, which the program's stripe test reads anyway.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_LASER_LIGHT_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_LASER_LIGHT_H_

#include <cstddef>
#include <vector>

#include "image/image.h"
#include "profile/stripe.h"

// Pixels at least LIGHT_CLEAR_PIXELS from a row's stripe column show only
// ambient light (beyond the stripe's window and most of its glow); the
// share is taken from those within LIGHT_REACH_PIXELS, the scene around
// the stripe, whose light is what moves its centre.
constexpr int LIGHT_CLEAR_PIXELS = 12;
constexpr int LIGHT_REACH_PIXELS = 48;

// Sums for the ambient share of one frame, added row by row.
struct AmbientSums {
  double laserColor = 0;  // sum of laser luma x color luma
  double colorColor = 0;  // sum of color luma squared
};

// Adds a row's pixels LIGHT_CLEAR_PIXELS to LIGHT_REACH_PIXELS from `column`
// (none for a column of -1): laserRow and colorRow are `width` pixels of 3
// bytes.
void addAmbientRow(const unsigned char* laserRow, const unsigned char* colorRow, size_t width,
                   int column, AmbientSums* sums);

// The least-squares share of the color image's luma in the laser image's
// away from the stripe, within 0 .. 1; 0 where the color image is black.
double ambientShare(const AmbientSums& sums);

// The laser's own light of a row: each pixel's laser luma less `share` of
// its color luma (colorRow may be null: the laser luma alone), into
// levels[0 .. width), for the pixels within STRIPE_WINDOW + STRIPE_FLANK of
// `column`, all that the stripe's centre and contrast look at (none for a
// column of -1); the others keep what they held (levels is first sized to
// width).
void laserLight(const unsigned char* laserRow, const unsigned char* colorRow, size_t width,
                int column, double share, std::vector<double>* levels);

// The luma of each of `count` pixels, red, green, blue at their first three
// bytes, `stride` bytes apart, into luma[0 .. count): the same doubles as
// 0.299 red + 0.587 green + 0.114 blue, from tables of the three products
// (pixels 4 bytes apart four at a time in AVX2, where the processor has it,
// with the same products and sums).
void pixelLumas(const unsigned char* pixels, size_t stride, size_t count, double* luma);

// addAmbientRow and laserLight on the rows' lumas (pixelLumas), each pixel's
// luma taken once for both: the same sums and levels, bit for bit.
void addAmbientLumas(const double* laserLuma, const double* colorLuma, size_t width, int column,
                     AmbientSums* sums);
void laserLightOfLumas(const double* laserLuma, const double* colorLuma, size_t width, int column,
                       double share, std::vector<double>* levels);

// The program's stripe of the examined rows r (image row r * pointSkip) from
// firstRow to lastRow (excluded) of a frame's laser image, as its frame path
// takes it (laserColumn, then findStripe), and the ambient share from those
// rows of its color image (color null: 0, the laser image's luma alone). The
// rows hold every examined row, the others unlit. The color image must be of
// the laser image's size.
struct FrameStripeRows {
  std::vector<StripeRow> rows;
  double share = 0;
};
FrameStripeRows frameStripeRows(const Image& laser, const Image* color, int pointSkip, int firstRow,
                                int lastRow);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_LASER_LIGHT_H_
