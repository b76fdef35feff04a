/*
 * Decodes a JPEG through a sink that asks for the band's rows alone, and takes over its raster and
 * size only once loading has succeeded.
 */
#include "calibrate/chessboard_rows.h"

#include <memory>
#include <new>
#include <utility>

#include "image/jpeg.h"
#include "image/message_log.h"

namespace {

// The band's rows into a raster of the whole picture.
class BandSink : public RasterSink {
 public:
  explicit BandSink(RowBand band) : band(band) {}

  bool wants(size_t y) const override {
    // The sign test comes first, since a negative first row would turn into a huge size_t.
    return band.first >= 0 && y >= static_cast<size_t>(band.first) &&
           static_cast<long long>(y) < band.last;
  }

  RowBand band;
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
