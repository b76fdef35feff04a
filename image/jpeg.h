// readJPEG, the decoder, which hands the rows of a picture to a JPEGRowSink as
// it decodes them: the frame extraction looks at each row once and never
// holds a whole picture. JPEG is an Image read whole through the same decoder,
// for the tools and tests that want the full raster.
//
// Only three-component images are accepted (with libjpeg's default output
// parameters a colour JPEG decodes to RGB). Diagnostics have the prefix
// "readJPEG" and go to standard error, or to a log the caller gives. A read
// fails in two ways: the file is refused (it cannot be opened, has other than
// three components, or is larger than the pixel limit; the message is already
// written), or the decoder met data it cannot go on with (a fatal decoder
// error: its message is handed back and not written). The caller decides what
// a fatal error means for the run.
#ifndef QUORVELLINTAX_IMAGE_JPEG_H_
#define QUORVELLINTAX_IMAGE_JPEG_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "image/image.h"

// Takes the rows of one picture from readJPEG, top to bottom.
class JPEGRowSink {
 public:
  virtual ~JPEGRowSink() = default;
  // The picture's size, once its header is read and accepted (width and
  // height at least 1). Returns false to refuse the picture, after writing
  // why to `log` (see logMessage). A damaged picture may be decoded again
  // (see readJPEG): start is then called once more and every wanted row
  // handed over again from the top; the rows after the last start count.
  virtual bool start(size_t width, size_t height, const char* fileName, std::string* log) = 0;
  // Bytes per pixel of the rows: 3 (red, green, blue) or 4 (red, green, blue
  // and a filler byte, libjpeg-turbo's RGBX layout, with the same values).
  virtual size_t pixelBytes() const { return 3; }
  // Whether row y is wanted. The decoder may skip rows that are not; every
  // row it does hand over is exactly as a full decode gives it.
  virtual bool wants(size_t y) const {
    (void)y;
    return true;
  }
  // Where the decoder writes row y: width x pixelBytes() bytes.
  virtual unsigned char* rowBuffer(size_t y) = 0;
  // Row y is in rowBuffer(y); called for the wanted rows only.
  virtual void rowDone(size_t y) = 0;
  // Whether the sink looks at one pixel of each wanted row only, the one at
  // wantedColumn(y). The decoder may then compute just that pixel of a row,
  // exactly as a full decode gives it, and leave the rest of rowBuffer(y) as
  // it was.
  virtual bool onePixelPerRow() const { return false; }
  // With onePixelPerRow(), after start: the column of wanted row y that the
  // sink looks at, or one at or beyond the width for none.
  virtual size_t wantedColumn(size_t y) const {
    (void)y;
    return 0;
  }
  // Whether the sink looks at a span of pixels of each wanted row only, those
  // at wantedSpan(y) (a sink that looks at one pixel per row takes
  // onePixelPerRow instead). The decoder may then compute just those pixels,
  // exactly as a full decode gives them, and leave the rest of rowBuffer(y)
  // as it was.
  virtual bool pixelSpanPerRow() const { return false; }
  // With pixelSpanPerRow(), after start: columns *first .. *last - 1 of
  // wanted row y are the ones the sink looks at (none when *first is not
  // below *last; the span ends at the width).
  virtual void wantedSpan(size_t y, size_t* first, size_t* last) const {
    (void)y;
    *first = 0;
    *last = SIZE_MAX;
  }
  // Whether the sink would rather take each pixel's luma alone, one byte a
  // pixel, where the picture holds it as a component of its own: the Y of a
  // YCbCr JPEG, the 0.299 R + 0.587 G + 0.114 B it was coded from. The
  // decoder then leaves out the chroma's inverse DCT, upsampling and colour
  // conversion (their data is still read).
  virtual bool takesLuma() const { return false; }
  // For a sink that takesLuma, before each start: whether the rows that
  // follow are lumas, width bytes (true), or pixels of pixelBytes() (false:
  // a picture coded otherwise, or one whose pixels the decoder computes from
  // its coefficients).
  virtual void lumaRows(bool luma) { (void)luma; }
};

// A sink that keeps the whole picture in one raster of three bytes a pixel,
// as JPEG::load does; a reader that wants only some rows says so in wants.
class RasterSink : public JPEGRowSink {
 public:
  bool start(size_t width, size_t height, const char* fileName, std::string* log) override;
  unsigned char* rowBuffer(size_t y) override { return raster.get() + y * rowLength; }
  void rowDone(size_t) override {}

  std::unique_ptr<unsigned char[]> raster;
  size_t width = 0, height = 0;

 private:
  size_t rowLength = 0;
};

class JPEG : public Image {
 public:
  // Most pixels (width x height) a frame may have: 100 megapixels, beyond any
  // camera on a scanner and 300 MB of raster. A header claiming more is
  // refused before the decoder allocates anything for the image.
  static constexpr size_t MAX_PIXELS = 100000000;

  JPEG() = default;
  ~JPEG() override = default;

  // Reads the whole picture into the raster; false if it is refused or hits a
  // fatal decoder error, leaving the image as it was.
  bool load(const char* fileName) override;

  // After a load that returned false because of a fatal decoder error:
  // "readJPEG: <file>: <libjpeg's message>", without a line feed. Empty after
  // a successful or refused load.
  const std::string& getFatalError() const { return fatalError; }

  // Lowers (or raises) the pixel limit for this image, e.g. to keep a fuzzer
  // fast; MAX_PIXELS unless set.
  void setMaxPixels(size_t pixels) { maxPixels = pixels; }

  // Where load() writes its diagnostics: appended to *messages, or standard
  // error (the default) if null.
  void setLog(std::string* messages) { log = messages; }

 private:
  std::string fatalError;
  size_t maxPixels = MAX_PIXELS;
  std::string* log = nullptr;
};

enum class JPEGOutcome {
  LOADED,
  REFUSED,             // no such file, or a file refused for what it holds (message written)
  UNREADABLE,          // the file exists but cannot be opened or read (message written)
  FATAL,               // the decoder met data it cannot go on with
  SHORT_OF_RESOURCES,  // the machine had no memory or file descriptor to spare
  CANCELLED,           // the caller's cancel flag was raised during the read
};

// What a caller may set for one read besides the sink.
struct JPEGReadControl {
  // A picture larger than this (width x height) is refused, and so is a file
  // larger than a JPEG of that many pixels can be (see maxFileBytes).
  size_t maxPixels = JPEG::MAX_PIXELS;
  // When set and raised, the read stops at the next block of data it takes.
  const std::atomic<bool>* cancel = nullptr;
  // When set, called with the bytes a progressive file's whole-image buffer
  // will take before the decoder allocates it; false cancels the read. The
  // same bytes go to releaseMemory once the decoder has let them go.
  std::function<bool(size_t bytes)> reserveMemory;
  std::function<void(size_t bytes)> releaseMemory;
};

// Decodes fileName into the sink. Diagnostics go to `log` (standard error if
// null). A regular file for which the decoder warns (a cut or garbled one)
// is decoded a second time with the arithmetic of libjpeg-turbo's C code, so
// that its rows are the same on every machine (the library's SIMD inverse
// DCT differs from its C code on out-of-range coefficients); its warnings
// are written once. After a FATAL or SHORT_OF_RESOURCES outcome *fatalError holds
// "readJPEG: <file>: <what happened>", without a line feed, and nothing is
// written; it is empty otherwise.
JPEGOutcome readJPEG(const char* fileName, JPEGRowSink* sink, const JPEGReadControl& control,
                     std::string* log, std::string* fatalError);
// The same with only a pixel limit (JPEG::MAX_PIXELS for a frame).
JPEGOutcome readJPEG(const char* fileName, JPEGRowSink* sink, size_t maxPixels, std::string* log,
                     std::string* fatalError);

// The largest file a JPEG of at most maxPixels pixels can plausibly be: 16
// bytes per pixel (a noisy picture at quality 100 takes under 8, progressive
// refinement scans included) and 64 MB of markers and tables.
unsigned long long maxFileBytes(size_t maxPixels);

#endif  // QUORVELLINTAX_IMAGE_JPEG_H_
