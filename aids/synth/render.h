// The pictures of a synthesised scan as a camera takes them: per frame a
// laser image (a red-tinted stripe of Gaussian profile on a dimly lit scene)
// and a color image (the object's coloured checker, lit from the camera),
// both with seeded sensor noise, written as JPEG files under the program's
// frame names.
#ifndef QUORVELLINTAX_TOOLS_SYNTH_RENDER_H_
#define QUORVELLINTAX_TOOLS_SYNTH_RENDER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "aids/jpeg_writer.h"
#include "aids/synth/scan_model.h"
#include "aids/synth/shapes.h"

// The stripe's profile across the row: peak exp(-d^2 / (2 sigma^2)), d the
// distance in pixels from its centre column, out to 8 sigma; a peak above
// 255 saturates the stripe's top. The defaults; PictureOptions may change
// them.
constexpr double STRIPE_SIGMA = 1.0;
constexpr double STRIPE_PEAK = 200;  // red at the centre; green and blue a quarter of it
// A Gaussian's full width at half maximum in sigmas: 2 sqrt(2 ln 2).
constexpr double STRIPE_FWHM_PER_SIGMA = 2.3548200450309493;
constexpr double AMBIENT = 0.06;  // share of the scene's colour in the laser image
constexpr double NOISE = 3;       // sensor noise: triangular, below this many levels

struct PictureOptions {
  uint64_t seed = 1;
  double wallDistance = 0;  // a back wall this far behind the axis; 0 for none
  double stripeSigma = STRIPE_SIGMA;
  double stripePeak = STRIPE_PEAK;
  // How an image row gathers the stripe: at its centre's height (false), or
  // over its whole height, as a sensor's pixel does (true), so that a row
  // the object's top or bottom crosses gets the covered share of the light.
  bool rowArea = false;
  JpegOptions jpeg = {90, 420};
};

// What the camera sees through a (fractional) column of an image row of a
// frame, before noise and JPEG: the colour image's value there, and the
// object's checker cell (-1 for the wall or the background).
struct SceneView {
  double red, green, blue;
  int cell;
};
SceneView viewScene(const Shape& shape, const ScanGeometry& g, double wallDistance, int frame,
                    double column, double imageRow);

// The two RGB rasters (width x height x 3 bytes) of frame `frame`.
void renderFrame(const Shape& shape, const ScanGeometry& g, const PictureOptions& options,
                 int frame, std::vector<unsigned char>* laser, std::vector<unsigned char>* color);

// Writes every frame into `dir`: frame i under the names of frame number
// i * frameSkip. False, with the writer's message in *error (on standard
// error when it is null), when a file cannot be written.
bool writeScan(const std::string& dir, const Shape& shape, const ScanGeometry& g,
               const PictureOptions& options, int frameSkip, std::string* error = nullptr);

#endif  // QUORVELLINTAX_TOOLS_SYNTH_RENDER_H_
