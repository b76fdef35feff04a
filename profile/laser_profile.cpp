#include "profile/laser_profile.h"

#include <cmath>
#include <cstdio>

#include "app/settings.h"
#include "image/jpeg.h"
#include "profile/triangle.h"

LaserHit findLaserColumn(const Image& laser, const Image& color, int imageRow) {
  LaserHit hit = {-1, 0, 0, 0};
  const bool rowInColor = imageRow < color.getHeight();
  const int colorWidth = color.getWidth();
  float best = 0;
  for (int x = 0; x < laser.getWidth(); ++x) {
    const float brightness = laserBrightness(laser.getPixel(x, imageRow));
    if (brightness > best) {
      best = brightness;
      hit.column = x;
      // The colour is read only at a new maximum; the last one read stays.
      if (rowInColor && x < colorWidth) {
        const uint32_t packed = color.getPixel(x, imageRow);
        hit.red4 = static_cast<float>(packed >> 24) / 4;
        hit.green4 = static_cast<float>((packed >> 16) & 0xff) / 4;
        hit.blue4 = static_cast<float>((packed >> 8) & 0xff) / 4;
      } else {
        hit.red4 = hit.green4 = hit.blue4 = 0;
      }
    }
  }
  return hit;
}

std::unique_ptr<float[]> extractProfile(const Image& laser, const Image& color, int frameIndex,
                                        int frameCount, int* rows) {
  const int rowCount = laser.getHeight() / POINT_SKIP;
  *rows = rowCount;
  std::unique_ptr<float[]> profile(new float[static_cast<size_t>(rowCount) * PROFILE_FIELDS]);
  if (rowCount == 0) return profile;

  // The frame's turn angle, degrees: the step 360 / frameCount first, in float.
  const float stepDeg = 360.0f / static_cast<float>(frameCount);
  const float thetaDeg = static_cast<float>(frameIndex) * stepDeg;
  const float thetaRad = thetaDeg * DEG_TO_RAD;
  const double sinTheta = std::sin(static_cast<double>(thetaRad));
  const double cosTheta = std::cos(static_cast<double>(thetaRad));
  // Half the vertical field of view as an angle: the arc tangent of the
  // single-precision radian value (atan, not tan, is what the heights use).
  const double halfVfov = std::atan(static_cast<double>(CAMERA_VFOV * DEG_TO_RAD / 2));

  for (int r = 0; r < rowCount; ++r) {
    const LaserHit hit = findLaserColumn(laser, color, r * POINT_SKIP);

    // Angle at the camera between the axis and the lit point; positive left
    // of the image centre.
    const float alphaDeg =
        (0.5f - static_cast<float>(hit.column) / static_cast<float>(laser.getWidth())) *
        CAMERA_HFOV;
    float rho = 0;  // signed distance from the axis, CAMERA_DISTANCE's unit
    ASAtoSAS(alphaDeg, CAMERA_DISTANCE, LASER_OFFSET, &rho, nullptr, nullptr);

    // Height of the row: 0 at the top row, growing downwards; left to right
    // in double.
    const double z = (halfVfov + halfVfov) * static_cast<double>(CAMERA_DISTANCE) *
                     static_cast<double>(static_cast<float>(r)) /
                     static_cast<double>(static_cast<float>(rowCount));

    float* point = profile.get() + static_cast<size_t>(r) * PROFILE_FIELDS;
    point[0] = static_cast<float>(static_cast<double>(rho) * sinTheta);
    point[1] = static_cast<float>(static_cast<double>(rho) * cosTheta);
    point[2] = static_cast<float>(z);
    point[3] = hit.red4;
    point[4] = hit.green4;
    point[5] = hit.blue4;
  }
  return profile;
}

namespace {

// The frame's end after a fatal decoder error: no rows, and the message to
// the caller.
std::unique_ptr<float[]> failFrame(const JPEG& image, int* rows, std::string* fatalError) {
  *rows = 0;
  if (fatalError != nullptr) {
    *fatalError = image.getFatalError();
  } else {
    std::fprintf(stderr, "%s\n", image.getFatalError().c_str());
  }
  return std::unique_ptr<float[]>(new float[0]);
}

}  // namespace

std::unique_ptr<float[]> processRawFrame(const char* laserName, const char* colorName,
                                         int frameIndex, int frameCount, int* rows,
                                         std::string* fatalError) {
  if (fatalError != nullptr) fatalError->clear();
  std::unique_ptr<JPEG> laser(new JPEG);
  std::unique_ptr<JPEG> color(new JPEG);
  if (!laser->load(laserName) && !laser->getFatalError().empty()) {
    return failFrame(*laser, rows, fatalError);
  }
  if (!color->load(colorName) && !color->getFatalError().empty()) {
    return failFrame(*color, rows, fatalError);
  }
  const bool bothLoaded = laser->getWidth() > 0 && color->getWidth() > 0;
  const bool sameSize =
      color->getWidth() == laser->getWidth() && color->getHeight() == laser->getHeight();
  if (bothLoaded && !sameSize) {
    const bool smaller =
        color->getWidth() < laser->getWidth() || color->getHeight() < laser->getHeight();
    std::fprintf(stderr,
                 smaller ? "quorvellintax: color image %s (%d x %d) is smaller than laser image %s "
                           "(%d x %d); points outside it get colour 0\n"
                         : "quorvellintax: color image %s (%d x %d) is larger than laser image %s "
                           "(%d x %d); it is read at the laser pixel's position\n",
                 colorName, color->getWidth(), color->getHeight(), laserName, laser->getWidth(),
                 laser->getHeight());
  }
  std::unique_ptr<float[]> profile = extractProfile(*laser, *color, frameIndex, frameCount, rows);
  laser.reset();
  color.reset();
  return profile;
}
