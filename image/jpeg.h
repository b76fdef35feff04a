// JPEG: an Image read from a JPEG file through libjpeg.
//
// Only three-component images are accepted (with libjpeg's default output
// parameters a colour JPEG decodes to RGB). Diagnostics go to standard error
// with the prefix "readJPEG". A stream that libjpeg refuses outright is fatal:
// the message names the file and the process ends with a failure status.
#ifndef QUORVELLINTAX_IMAGE_JPEG_H_
#define QUORVELLINTAX_IMAGE_JPEG_H_

#include "image/image.h"

class JPEG : public Image {
 public:
  JPEG() = default;
  ~JPEG() override = default;

  bool load(const char* fileName) override;
};

#endif  // QUORVELLINTAX_IMAGE_JPEG_H_
