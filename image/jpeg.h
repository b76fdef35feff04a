// JPEG: an Image read from a JPEG file through libjpeg.
//
// Only three-component images are accepted (with libjpeg's default output
// parameters a colour JPEG decodes to RGB). Diagnostics go to standard error
// with the prefix "readJPEG". A load fails, leaving the image as it was, in
// two ways: the file is refused (it cannot be opened, has other than three
// components, or is larger than the pixel limit; the message is already on
// standard error), or the decoder met data it cannot go on with (a fatal
// decoder error: its message is handed back through getFatalError() and
// nothing is written). The caller decides what a fatal error means for the run.
#ifndef QUORVELLINTAX_IMAGE_JPEG_H_
#define QUORVELLINTAX_IMAGE_JPEG_H_

#include <cstddef>
#include <string>

#include "image/image.h"

class JPEG : public Image {
 public:
  // Most pixels (width x height) a frame may have: 100 megapixels, beyond any
  // camera on a scanner and 300 MB of raster. A header claiming more is
  // refused before the decoder allocates anything for the image.
  static constexpr size_t MAX_PIXELS = 100000000;

  JPEG() = default;
  ~JPEG() override = default;

  bool load(const char* fileName) override;

  // After a load that returned false because of a fatal decoder error:
  // "readJPEG: <file>: <libjpeg's message>", without a line feed. Empty after
  // a successful or refused load.
  const std::string& getFatalError() const { return fatalError; }

  // Lowers (or raises) the pixel limit for this image, e.g. to keep a fuzzer
  // fast; MAX_PIXELS unless set.
  void setMaxPixels(size_t pixels) { maxPixels = pixels; }

 private:
  std::string fatalError;
  size_t maxPixels = MAX_PIXELS;
};

#endif  // QUORVELLINTAX_IMAGE_JPEG_H_
