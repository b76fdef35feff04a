#include "profile/laser_profile.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "image/message_log.h"
#include "profile/column_point.h"
#include "profile/laser_column.h"
#include "profile/stripe.h"

namespace {

// The laser column of one examined row and the colour found there.
struct LaserHit {
  int column;  // leftmost brightest column, -1 for a row with nothing brighter than 0
  float red4, green4, blue4;  // color image channels / 4 at that column
};

// The colour of a hit from the color pixel at its column, in quarters.
void setHitColour(const unsigned char* pixel, LaserHit* hit) {
  hit->red4 = static_cast<float>(pixel[0]) / 4;
  hit->green4 = static_cast<float>(pixel[1]) / 4;
  hit->blue4 = static_cast<float>(pixel[2]) / 4;
}

// The points of a frame from the hits of its rows: the hit of row r found in
// image row r * POINT_SKIP of a laser image laserWidth wide.
std::vector<ProfilePoint> pointsFromHits(const std::vector<LaserHit>& hits, size_t laserWidth,
                                         int frameIndex, int frameCount, const ScanSettings& s) {
  std::vector<ProfilePoint> points(hits.size());
  if (hits.empty()) return points;
  const int rowCount = static_cast<int>(hits.size());
  const FrameModel frame = frameModel(laserWidth, rowCount, frameIndex, frameCount, s);

  for (int r = 0; r < rowCount; ++r) {
    const LaserHit& hit = hits[static_cast<size_t>(r)];
    const ColumnPoint place = columnPoint(frame, s, static_cast<float>(hit.column), r);
    ProfilePoint& point = points[static_cast<size_t>(r)];
    point.x = place.x;
    point.y = place.y;
    point.z = place.z;
    point.red4 = hit.red4;
    point.green4 = hit.green4;
    point.blue4 = hit.blue4;
  }
  return points;
}

// The rows of a frame's images that the profile looks at: image row
// r * step for r below the laser image's height / step.
bool examined(size_t y, size_t step, size_t rowCount) {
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
  explicit LaserRows(size_t pointSkip) : step(pointSkip) {}
  bool start(size_t w, size_t h, const char*, std::string*) override {
    width = w;
    height = h;
    row.resize(w * LASER_PIXEL_BYTES);
    hits.assign(h / step, LaserHit{-1, 0, 0, 0});
    return true;
  }
  size_t pixelBytes() const override { return LASER_PIXEL_BYTES; }
  bool wants(size_t y) const override { return examined(y, step, hits.size()); }
  unsigned char* rowBuffer(size_t) override { return row.data(); }
  void rowDone(size_t y) override { hits[y / step].column = laserColumn(row.data(), width); }
  unsigned char* rowData() { return row.data(); }

  const size_t step;
  size_t width = 0, height = 0;
  std::vector<LaserHit> hits;

 private:
  RowBuffer row;
};

// The laser image with each examined row's stripe as well, when asked for.
class StripeRows : public LaserRows {
 public:
  StripeRows(size_t pointSkip, bool findStripes) : LaserRows(pointSkip), wanted(findStripes) {}
  bool start(size_t w, size_t h, const char* name, std::string* log) override {
    if (!LaserRows::start(w, h, name, log)) return false;
    if (wanted) stripes.assign(hits.size(), StripeRow{});
    return true;
  }
  void rowDone(size_t y) override {
    LaserRows::rowDone(y);
    if (wanted) stripes[y / step] = findStripe(rowData(), width, hits[y / step].column);
  }

  const bool wanted;
  std::vector<StripeRow> stripes;
};

// The laser image with each examined row's stripe whole where the row is lit
// or beside a lit row, and for every other row only its column and lit
// (false), as ProfileRequest::bareDarkRows asks: the lit test settles most
// rows by its bounds (stripeLit). The rows go into two buffers in turn, so
// that the row before is still at hand when the next one turns out lit.
class LitStripeRows : public StripeRows {
 public:
  explicit LitStripeRows(size_t pointSkip) : StripeRows(pointSkip, true) {}
  bool start(size_t w, size_t h, const char* name, std::string* log) override {
    if (!StripeRows::start(w, h, name, log)) return false;
    for (RowBuffer& buffer : buffers) buffer.resize(w * LASER_PIXEL_BYTES);
    previous = 0;
    return true;
  }
  // The rows after examined row r - 1, up to examined row r, go into buffer
  // r % 2: row r - 1 stays in the other one until row r is done.
  unsigned char* rowBuffer(size_t y) override { return buffers[(y + step - 1) / step % 2].data(); }
  void rowDone(size_t y) override {
    const size_t r = y / step;
    const unsigned char* pixels = buffers[r % 2].data();
    const int column = laserColumn(pixels, width);
    hits[r].column = column;
    const bool follows = r > 0 && previous == r;  // row r - 1 was the last one done
    const bool lit = stripeLit(pixels, width, column);
    const bool whole = lit || (follows && previousLit);
    if (whole) {
      stripes[r] = findStripe(pixels, width, column);
    } else {
      stripes[r] = StripeRow{};
      stripes[r].column = column;  // -1 or within the row, as findStripe keeps it
    }
    if (lit && follows && !previousWhole) {
      stripes[r - 1] = findStripe(buffers[(r - 1) % 2].data(), width, hits[r - 1].column);
    }
    previous = r + 1;
    previousLit = lit;
    previousWhole = whole;
  }

 private:
  RowBuffer buffers[2];
  size_t previous = 0;  // 1 + the last row done, 0 before the first
  bool previousLit = false, previousWhole = false;
};

// The color image, row by row: each examined row gives its hit's colour,
// kept apart until the whole image has loaded.
class ColorRows : public JPEGRowSink {
 public:
  ColorRows(const std::vector<LaserHit>& laserHits, size_t pointSkip)
      : step(pointSkip), hits(laserHits) {}
  bool start(size_t w, size_t h, const char*, std::string*) override {
    width = w;
    height = h;
    row.resize(w * LASER_PIXEL_BYTES);
    colours = hits;
    return true;
  }
  size_t pixelBytes() const override { return LASER_PIXEL_BYTES; }
  bool wants(size_t y) const override { return examined(y, step, hits.size()); }
  unsigned char* rowBuffer(size_t) override { return row.data(); }
  void rowDone(size_t y) override {
    LaserHit& hit = colours[y / step];
    if (hit.column >= 0 && static_cast<size_t>(hit.column) < width) {
      setHitColour(row.data() + static_cast<size_t>(hit.column) * LASER_PIXEL_BYTES, &hit);
    }
  }
  // Only the pixel at the row's laser column counts.
  bool onePixelPerRow() const override { return true; }
  size_t wantedColumn(size_t y) const override {
    const int column = colours[y / step].column;
    return column >= 0 ? static_cast<size_t>(column) : SIZE_MAX;
  }

  const size_t step;
  size_t width = 0, height = 0;
  std::vector<LaserHit> colours;  // the hits with their colours

 private:
  const std::vector<LaserHit>& hits;
  RowBuffer row;
};

}  // namespace

JPEGOutcome readFrameFile(const char* name, JPEGRowSink* sink, std::string* log,
                          std::string* fatalError) {
  return readJPEG(name, sink, JPEG::MAX_PIXELS, log, fatalError);
}

namespace {

// The frame's end after an outcome of one of its reads that stops it; false
// for those it goes on after.
bool endsFrame(JPEGOutcome outcome, FrameProfile* frame) {
  switch (outcome) {
    case JPEGOutcome::FATAL:
      frame->outcome = FrameOutcome::RUN_FAILURE;
      return true;
    case JPEGOutcome::SHORT_OF_RESOURCES:
      frame->outcome = FrameOutcome::SHORT_OF_RESOURCES;
      return true;
    case JPEGOutcome::CANCELLED:
      frame->outcome = FrameOutcome::CANCELLED;
      return true;
    case JPEGOutcome::LOADED:
    case JPEGOutcome::REFUSED:
    case JPEGOutcome::UNREADABLE:
      break;
  }
  return false;
}

void extract(const char* laserName, const char* colorName, int frameIndex, int frameCount,
             const ScanSettings& settings, const PictureReader& read, const ProfileRequest& request,
             FrameProfile* frame) {
  const size_t step = static_cast<size_t>(settings.POINT_SKIP);
  StripeRows allRows(step, request.stripes && !request.bareDarkRows);
  LitStripeRows litRows(step);
  StripeRows& laser = request.stripes && request.bareDarkRows ? litRows : allRows;
  const JPEGOutcome laserOutcome = read(laserName, &laser, &frame->messages, &frame->fatalError);
  if (endsFrame(laserOutcome, frame)) return;
  if (laserOutcome == JPEGOutcome::UNREADABLE) {
    // A scan with a hole is not a shorter scan.
    frame->outcome = FrameOutcome::RUN_FAILURE;
    frame->fatalError = std::string("quorvellintax: laser image ") + laserName + " cannot be read";
    return;
  }
  if (laserOutcome != JPEGOutcome::LOADED) {
    laser.width = laser.height = 0;
    laser.hits.clear();
    laser.stripes.clear();
  }

  ColorRows color(laser.hits, step);
  bool colorLoaded = false;
  if (!request.skipColor) {
    const JPEGOutcome colorOutcome = read(colorName, &color, &frame->messages, &frame->fatalError);
    if (endsFrame(colorOutcome, frame)) return;
    colorLoaded = colorOutcome == JPEGOutcome::LOADED;
  }

  const bool bothLoaded = laser.width > 0 && colorLoaded;
  const bool sameSize = color.width == laser.width && color.height == laser.height;
  if (bothLoaded && !sameSize) {
    const bool smaller = color.width < laser.width || color.height < laser.height;
    logMessage(&frame->messages,
               smaller ? "quorvellintax: color image %s (%zu x %zu) is smaller than laser image %s "
                         "(%zu x %zu); points outside it get colour 0\n"
                       : "quorvellintax: color image %s (%zu x %zu) is larger than laser image %s "
                         "(%zu x %zu); it is read at the laser pixel's position\n",
               colorName, color.width, color.height, laserName, laser.width, laser.height);
  }
  frame->points = pointsFromHits(colorLoaded ? color.colours : laser.hits, laser.width, frameIndex,
                                 frameCount, settings);
  frame->stripes = std::move(laser.stripes);
  frame->laserWidth = laser.width;
  frame->laserHeight = laser.height;
}

}  // namespace

FrameProfile processRawFrame(const char* laserName, const char* colorName, int frameIndex,
                             int frameCount, const ScanSettings& settings,
                             const PictureReader& read, const ProfileRequest& request) {
  FrameProfile frame;
  try {
    extract(laserName, colorName, frameIndex, frameCount, settings, read, request, &frame);
  } catch (const std::bad_alloc&) {
    frame.outcome = FrameOutcome::SHORT_OF_RESOURCES;
    frame.fatalError =
        std::string("quorvellintax: not enough memory for the frame of ") + laserName;
  }
  if (frame.outcome != FrameOutcome::COMPLETE) {
    frame.points.clear();
    frame.stripes.clear();
    frame.laserWidth = frame.laserHeight = 0;
  }
  return frame;
}
