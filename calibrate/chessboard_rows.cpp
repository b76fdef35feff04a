#include "calibrate/chessboard_rows.h"

#include <memory>
#include <new>
#include <utility>

#include "image/jpeg.h"
#include "image/message_log.h"

namespace {

// The band's rows into a raster of the whole picture.
class BandSink : public JPEGRowSink {
 public:
  explicit BandSink(RowBand band) : band(band) {}

  bool start(size_t width, size_t height, const char* fileName, std::string* log) override {
    this->width = width;
    this->height = height;
    rowLength = width * 3;
    if (rowLength / 3 == width && rowLength <= SIZE_MAX / height) {
      raster.reset(new (std::nothrow) unsigned char[rowLength * height]);
    }
    if (raster == nullptr) {
      logMessage(log, "readJPEG: %s: can't allocate a raster of %zu x %zu pixels\n", fileName,
                 width, height);
      return false;
    }
    return true;
  }
  bool wants(size_t y) const override {
    return band.first >= 0 && y >= static_cast<size_t>(band.first) &&
           static_cast<long long>(y) < band.last;
  }
  unsigned char* rowBuffer(size_t y) override { return raster.get() + y * rowLength; }
  void rowDone(size_t) override {}

  RowBand band;
  size_t width = 0, height = 0, rowLength = 0;
  std::unique_ptr<unsigned char[]> raster;
};

}  // namespace

bool PictureRows::load(const char* fileName) {
  BandSink sink(band);
  if (readJPEG(fileName, &sink, JPEG::MAX_PIXELS, log, &fatalError) != JPEGOutcome::LOADED) {
    return false;
  }
  samples = std::move(sink.raster);
  width = static_cast<int>(sink.width);
  height = static_cast<int>(sink.height);
  return true;
}
