// The pictures of a synthesised scan as a pinhole camera takes them: each
// pixel the mean of supersample x supersample rays through its area, the
// scene lit from the camera for the color image, the laser sheet's Gaussian
// light where it reaches a surface turned towards its source unshadowed,
// times the surface's albedo, plus the ambient share of the scene for the
// laser image; then the same seeded sensor noise and JPEG writing as the
// model's pictures (render.h). Frames as scanner_camera.h counts them:
// frame i of N shows the table turned by i x 360 / N degrees clockwise.
#ifndef QUORVELLINTAX_TOOLS_SYNTH_PINHOLE_RENDER_H_
#define QUORVELLINTAX_TOOLS_SYNTH_PINHOLE_RENDER_H_

#include <string>
#include <vector>

#include "aids/synth/pinhole_rig.h"
#include "aids/synth/pinhole_scene.h"
#include "aids/synth/render.h"

struct PinholeScan {
  PinholeRig rig;
  PinholeScene scene;
  PictureOptions picture;
  int frames = 1;
  int supersample = 3;
};

// One picture row before noise and rounding: per pixel the colour image's
// three levels and the laser's light in the three channels.
struct RowLight {
  std::vector<double> colour, laser;  // 3 x width each
};
void pinholeRow(const PinholeScan& scan, int frame, int row, RowLight* light);

// The two RGB rasters (width x height x 3 bytes) of frame `frame`.
void renderPinholeFrame(const PinholeScan& scan, int frame, std::vector<unsigned char>* laser,
                        std::vector<unsigned char>* color);

// Writes every frame into `dir` under the names of frame number i x
// frameSkip, on `threads` workers (0: one per processor, at most 32); the
// bytes do not depend on their number. False, with the writer's message in
// *error (on standard error when it is null), when a file cannot be written.
bool writePinholeScan(const std::string& dir, const PinholeScan& scan, int frameSkip,
                      int threads = 0, std::string* error = nullptr);

#endif  // QUORVELLINTAX_TOOLS_SYNTH_PINHOLE_RENDER_H_
