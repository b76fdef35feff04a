#include "aids/synth/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "aids/synth/picture_parts.h"
#include "scan/frame_names.h"

namespace {

// What the camera sees along one ray: the object's checker, lit from the
// camera, the wall, or the dark background.
SceneView sceneView(const Shape& shape, const CrossSection& section, const ScanGeometry& g,
                    double wallDistance, double cx, double cy, double dx, double dy, double z) {
  RayHit hit;
  if (intersectCrossSection(section, cx, cy, dx, dy, &hit)) {
    const int cell = checkerCell(shape, cx + hit.t * dx, cy + hit.t * dy, z);
    const Rgb& colour = cellColour(cell);
    const double shade = 0.35 + 0.65 * std::max(0.0, -(hit.normalX * dx + hit.normalY * dy));
    return {colour.red * shade, colour.green * shade, colour.blue * shade, cell};
  }
  if (wallDistance > 0) {
    // The wall faces the camera from behind the axis: along the camera line,
    // CAMERA_DISTANCE + wallDistance away.
    const double facing = -(cx * dx + cy * dy) / g.cameraDistance;
    if (facing > 0) return {WALL_COLOUR.red, WALL_COLOUR.green, WALL_COLOUR.blue, -1};
  }
  return {BACKGROUND_COLOUR.red, BACKGROUND_COLOUR.green, BACKGROUND_COLOUR.blue, -1};
}

// The stripe light of image row y: where the laser meets the scene, with the
// share of the row's height it lights. At the row's centre alone, or split
// at the object's top and bottom into the parts of the row's height above,
// within and below the object, each taken at its own middle.
struct RowStripe {
  StripeSample sample;
  double share;
};

int rowStripes(const Shape& shape, const ScanGeometry& g, const PictureOptions& options, int frame,
               int y, RowStripe parts[3]) {
  if (!options.rowArea) {
    parts[0] = {stripeSample(shape, g, options.wallDistance, frame, y), 1};
    return 1;
  }
  // Heights grow with the row: the row spans rows y - 0.5 .. y + 0.5, cut
  // where the object's top and bottom lie.
  const double pitch = rowHeight(g, 1);
  const double top = pitch > 0 ? shapeTop(shape) / pitch : 0;
  const double bottom = pitch > 0 ? shapeBottom(shape) / pitch : 0;
  const double from = y - 0.5, to = y + 0.5;
  const double ends[3][2] = {{from, std::min(to, top)},
                             {std::max(from, top), std::min(to, bottom)},
                             {std::max(from, bottom), to}};
  int count = 0;
  for (const auto& end : ends) {
    if (!(end[1] > end[0])) continue;
    parts[count++] = {stripeSample(shape, g, options.wallDistance, frame, (end[0] + end[1]) / 2),
                      end[1] - end[0]};
  }
  return count;
}

}  // namespace

SceneView viewScene(const Shape& shape, const ScanGeometry& g, double wallDistance, int frame,
                    double column, double imageRow) {
  const double thetaRad = frameAngleRad(frame, g.frames);
  const double z = rowHeight(g, imageRow);
  double cx, cy, dx, dy;
  cameraPosition(g, thetaRad, &cx, &cy);
  cameraRay(g, thetaRad, column, &dx, &dy);
  return sceneView(shape, crossSection(shape, z), g, wallDistance, cx, cy, dx, dy, z);
}

void renderFrame(const Shape& shape, const ScanGeometry& g, const PictureOptions& options,
                 int frame, std::vector<unsigned char>* laser, std::vector<unsigned char>* color) {
  const size_t width = static_cast<size_t>(g.width);
  laser->assign(width * g.height * 3, 0);
  color->assign(width * g.height * 3, 0);
  const double thetaRad = frameAngleRad(frame, g.frames);
  const uint64_t key = frameNoiseKey(options.seed, frame);
  double cx, cy;
  cameraPosition(g, thetaRad, &cx, &cy);
  std::vector<double> rayX(width), rayY(width);  // the same for every row
  for (int x = 0; x < g.width; ++x) cameraRay(g, thetaRad, x, &rayX[x], &rayY[x]);
  for (int y = 0; y < g.height; ++y) {
    RowStripe parts[3];
    const int partCount = rowStripes(shape, g, options, frame, y, parts);
    const double z = rowHeight(g, y);
    const CrossSection section = crossSection(shape, z);
    for (int x = 0; x < g.width; ++x) {
      const SceneView scene =
          sceneView(shape, section, g, options.wallDistance, cx, cy, rayX[x], rayY[x], z);
      double glow = 0;
      for (int k = 0; k < partCount; ++k) {
        const StripeSample& stripe = parts[k].sample;
        const double d = (x - stripe.column) / options.stripeSigma;
        if (stripe.seen && std::fabs(d) < 8) {
          glow += parts[k].share * options.stripePeak * std::exp(-d * d / 2);
        }
      }
      const size_t at = (static_cast<size_t>(y) * width + x) * 3;
      double noise[3];
      pixelNoise(key, 0, x, y, noise);
      (*laser)[at] = toByte(scene.red * AMBIENT + glow + noise[0]);
      (*laser)[at + 1] = toByte(scene.green * AMBIENT + glow / 4 + noise[1]);
      (*laser)[at + 2] = toByte(scene.blue * AMBIENT + glow / 4 + noise[2]);
      pixelNoise(key, 1, x, y, noise);
      (*color)[at] = toByte(scene.red + noise[0]);
      (*color)[at + 1] = toByte(scene.green + noise[1]);
      (*color)[at + 2] = toByte(scene.blue + noise[2]);
    }
  }
}

bool writeScan(const std::string& dir, const Shape& shape, const ScanGeometry& g,
               const PictureOptions& options, int frameSkip, std::string* error) {
  std::vector<unsigned char> laser, color;
  std::string message;
  for (int i = 0; i < g.frames; ++i) {
    renderFrame(shape, g, options, i, &laser, &color);
    const int number = i * frameSkip;
    if (!writeJpeg(dir + "/" + laserImageName(number), g.width, g.height, 3, laser, options.jpeg,
                   &message) ||
        !writeJpeg(dir + "/" + colorImageName(number), g.width, g.height, 3, color, options.jpeg,
                   &message)) {
      if (error != nullptr) {
        *error = message;
      } else {
        std::fprintf(stderr, "%s\n", message.c_str());
      }
      return false;
    }
  }
  return true;
}
