#include "profile/laser_profile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/settings.h"
#include "image/jpeg.h"
#include "image/message_log.h"
#include "profile/triangle.h"

namespace {

// The colour of a hit from the color pixel at its column, in quarters.
void setHitColour(const unsigned char* pixel, LaserHit* hit) {
  hit->red4 = static_cast<float>(pixel[0]) / 4;
  hit->green4 = static_cast<float>(pixel[1]) / 4;
  hit->blue4 = static_cast<float>(pixel[2]) / 4;
}

}  // namespace

LaserHit findLaserColumn(const Image& laser, const Image& color, int imageRow) {
  // The raster's row in the search's layout.
  const size_t width = static_cast<size_t>(laser.getWidth());
  std::vector<unsigned char> row(width * LASER_PIXEL_BYTES);
  const unsigned char* rgb = laser.getRow(imageRow);
  for (size_t x = 0; x < width; ++x) std::memcpy(&row[x * LASER_PIXEL_BYTES], rgb + x * 3, 3);
  LaserHit hit = {laserColumn(row.data(), width), 0, 0, 0};
  if (hit.column >= 0 && imageRow < color.getHeight() && hit.column < color.getWidth()) {
    setHitColour(color.getRow(imageRow) + static_cast<size_t>(hit.column) * 3, &hit);
  }
  return hit;
}

std::unique_ptr<float[]> extractProfile(const Image& laser, const Image& color, int frameIndex,
                                        int frameCount, int* rows) {
  const int rowCount = laser.getHeight() / POINT_SKIP;
  *rows = rowCount;
  std::vector<LaserHit> hits(static_cast<size_t>(rowCount));
  for (int r = 0; r < rowCount; ++r) hits[r] = findLaserColumn(laser, color, r * POINT_SKIP);
  return profileFromHits(hits.data(), rowCount, laser.getWidth(), frameIndex, frameCount);
}

std::unique_ptr<float[]> profileFromHits(const LaserHit* hits, int rowCount, int laserWidth,
                                         int frameIndex, int frameCount) {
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
    const LaserHit& hit = hits[r];

    // Angle at the camera between the axis and the lit point; positive left
    // of the image centre.
    const float alphaDeg =
        (0.5f - static_cast<float>(hit.column) / static_cast<float>(laserWidth)) * CAMERA_HFOV;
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

// The rows of a frame's images that the profile looks at: image row
// r * POINT_SKIP for r below the laser image's height / POINT_SKIP.
bool examined(size_t y, size_t rowCount) {
  const size_t step = static_cast<size_t>(POINT_SKIP);
  return y % step == 0 && y / step < rowCount;
}

// The buffer a frame's decoded rows go into, one row at a time, for the
// search to read at once. libjpeg-turbo's x86 colour conversion writes a row
// that starts on a 16- or 32-byte boundary with non-temporal stores, which
// bypass the cache; so the row starts 4 bytes past such a boundary and stays
// in the cache for the search.
class RowBuffer {
 public:
  void resize(size_t bytes) { storage.resize(bytes + 64); }
  unsigned char* data() {
    const uintptr_t address = reinterpret_cast<uintptr_t>(storage.data());
    return storage.data() + ((68 - address % 64) % 64);
  }

 private:
  std::vector<unsigned char> storage;
};

// The laser image, row by row: each examined row's laser column goes into
// its hit as soon as the row is decoded.
class LaserRows : public JPEGRowSink {
 public:
  bool start(size_t w, size_t h, const char*, std::string*) override {
    width = w;
    height = h;
    row.resize(w * LASER_PIXEL_BYTES);
    hits.assign(h / static_cast<size_t>(POINT_SKIP), LaserHit{-1, 0, 0, 0});
    return true;
  }
  size_t pixelBytes() const override { return LASER_PIXEL_BYTES; }
  bool wants(size_t y) const override { return examined(y, hits.size()); }
  unsigned char* rowBuffer(size_t) override { return row.data(); }
  void rowDone(size_t y) override {
    hits[y / static_cast<size_t>(POINT_SKIP)].column = laserColumn(row.data(), width);
  }

  size_t width = 0, height = 0;
  std::vector<LaserHit> hits;

 private:
  RowBuffer row;
};

// The color image, row by row: each examined row gives its hit's colour,
// kept apart until the whole image has loaded.
class ColorRows : public JPEGRowSink {
 public:
  explicit ColorRows(const std::vector<LaserHit>& laserHits) : hits(laserHits) {}
  bool start(size_t w, size_t h, const char*, std::string*) override {
    width = w;
    height = h;
    row.resize(w * LASER_PIXEL_BYTES);
    colours = hits;
    return true;
  }
  size_t pixelBytes() const override { return LASER_PIXEL_BYTES; }
  bool wants(size_t y) const override { return examined(y, hits.size()); }
  unsigned char* rowBuffer(size_t) override { return row.data(); }
  void rowDone(size_t y) override {
    LaserHit& hit = colours[y / static_cast<size_t>(POINT_SKIP)];
    if (hit.column >= 0 && static_cast<size_t>(hit.column) < width) {
      setHitColour(row.data() + static_cast<size_t>(hit.column) * LASER_PIXEL_BYTES, &hit);
    }
  }

  size_t width = 0, height = 0;
  std::vector<LaserHit> colours;  // the hits with their colours

 private:
  const std::vector<LaserHit>& hits;
  RowBuffer row;
};

// The frame's end after a fatal decoder error: no rows, and the message to
// the caller.
std::unique_ptr<float[]> failFrame(const std::string& message, int* rows, std::string* fatalError,
                                   std::string* messages) {
  *rows = 0;
  if (fatalError != nullptr) {
    *fatalError = message;
  } else {
    logMessage(messages, "%s\n", message.c_str());
  }
  return std::unique_ptr<float[]>(new float[0]);
}

}  // namespace

std::unique_ptr<float[]> processRawFrame(const char* laserName, const char* colorName,
                                         int frameIndex, int frameCount, int* rows,
                                         std::string* fatalError, std::string* messages) {
  if (fatalError != nullptr) fatalError->clear();
  std::string fatal;
  LaserRows laser;
  const JPEGOutcome laserOutcome = readJPEG(laserName, &laser, JPEG::MAX_PIXELS, messages, &fatal);
  if (laserOutcome == JPEGOutcome::FATAL) return failFrame(fatal, rows, fatalError, messages);
  if (laserOutcome != JPEGOutcome::LOADED) {
    laser.width = laser.height = 0;
    laser.hits.clear();
  }

  ColorRows color(laser.hits);
  const JPEGOutcome colorOutcome = readJPEG(colorName, &color, JPEG::MAX_PIXELS, messages, &fatal);
  if (colorOutcome == JPEGOutcome::FATAL) return failFrame(fatal, rows, fatalError, messages);
  const bool colorLoaded = colorOutcome == JPEGOutcome::LOADED;

  const bool bothLoaded = laser.width > 0 && colorLoaded;
  const bool sameSize = color.width == laser.width && color.height == laser.height;
  if (bothLoaded && !sameSize) {
    const bool smaller = color.width < laser.width || color.height < laser.height;
    logMessage(messages,
               smaller ? "quorvellintax: color image %s (%zu x %zu) is smaller than laser image %s "
                         "(%zu x %zu); points outside it get colour 0\n"
                       : "quorvellintax: color image %s (%zu x %zu) is larger than laser image %s "
                         "(%zu x %zu); it is read at the laser pixel's position\n",
               colorName, color.width, color.height, laserName, laser.width, laser.height);
  }
  const std::vector<LaserHit>& hits = colorLoaded ? color.colours : laser.hits;
  *rows = static_cast<int>(hits.size());
  return profileFromHits(hits.data(), *rows, static_cast<int>(laser.width), frameIndex, frameCount);
}
