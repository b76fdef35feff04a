#include "image/jpeg.h"

#include <fcntl.h>
#include <jpeglib.h>
#include <sys/stat.h>
#include <unistd.h>

// After jpeglib.h, which they need. jpegint.h declares the decoder's inverse
// DCT object, whose methods a damaged picture's decode replaces.
#include <jerror.h>
#include <jpegint.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "image/block_idct.h"
#include "image/coefficient_pixels.h"
#include "image/message_log.h"

#ifndef JCS_EXTENSIONS
#error "quorvellintax needs libjpeg-turbo's colour space extensions (JCS_EXT_RGBX)"
#endif

namespace {

// A progressive file may repeat its scans without end; a camera writes a
// dozen. More than this many scans is refused, which bounds the decoding time
// of a file of any length.
constexpr int MAX_SCANS = 1000;

// The most bytes of coefficients a picture of one scan is read into whole, so
// that only the pixels a sink looks at are computed from them: 16 MB, a 4:4:4
// picture of 2.7 megapixels. A larger one is decoded row by row, as are the
// pictures CoefficientPixels does not take. (A progressive picture is
// buffered whole either way.)
constexpr size_t MAX_COEFFICIENT_BYTES = size_t{16} << 20;

// Why decode() jumped back to its setjmp.
enum class Jump { ERROR, TOO_MANY_SCANS, CANCELLED };

// libjpeg's standard error manager, whose error_exit formats the message and
// jumps back into decode() instead of ending the process, and whose warnings
// go to the reader's log.
struct JumpingErrorManager {
  jpeg_error_mgr pub;  // first member: libjpeg sees a plain jpeg_error_mgr
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  Jump why;
  std::string* log;
  const char* fileName;  // named in every warning
  bool quiet;            // warnings counted, not written (a picture decoded again)
  const std::atomic<bool>* cancel;
  boolean (*fillStdioBuffer)(j_decompress_ptr);  // the stdio source's own
};

// Everything of one read that decode() changes after its setjmp. It lives in
// readJPEG()'s frame, so nothing that the jump skips over is a local of
// decode().
struct Decoder {
  jpeg_decompress_struct cinfo{};
  JumpingErrorManager err{};
  jpeg_progress_mgr progress{};
  size_t reserved = 0;  // bytes reserved for the whole-image buffer
  CoefficientPixels pixels;
  // Whether the rows came from the library's own inverse DCT, whose SIMD
  // copies give other samples than its C code for a damaged file's
  // out-of-range coefficients.
  bool libraryTransform = false;
  // The quantisers of each component for the exact inverse DCT, as the
  // library's C code takes them (its 16-bit table values as signed numbers).
  int16_t quant[MAX_COMPONENTS][DCTSIZE2] = {};
};

// How decode() takes a picture.
struct Way {
  // A picture CoefficientPixels takes gets its pixels from the coefficients:
  // the wanted column (or span) of each row for a sink that looks at one
  // pixel (or a span) per row, every pixel for another.
  bool coefficients = false;
  // Rows decoded by the library go through the exact copy of its C inverse
  // DCT (image/block_idct) instead of its own, SIMD where it has it.
  bool exactTransform = false;
  // The decoder's warnings are counted but not written: they were written
  // by an earlier decode of the same file.
  bool quiet = false;
};

JumpingErrorManager* errorManager(j_common_ptr cinfo) {
  return reinterpret_cast<JumpingErrorManager*>(cinfo->err);
}

[[noreturn]] void jumpOnError(j_common_ptr cinfo) {
  JumpingErrorManager* err = errorManager(cinfo);
  (*cinfo->err->format_message)(cinfo, err->message);
  err->why = Jump::ERROR;
  std::longjmp(err->jump, 1);
}

[[noreturn]] void jumpCancelled(JumpingErrorManager* err) {
  err->why = Jump::CANCELLED;
  std::longjmp(err->jump, 1);
}

bool cancelled(const JumpingErrorManager* err) {
  return err->cancel != nullptr && err->cancel->load(std::memory_order_relaxed);
}

// libjpeg's warnings ("Premature end of JPEG file" and the like), one line
// each, with the file they are about in front of libjpeg's own text: beside
// a frame's two images, and after the progress line, the text alone would
// not say which file is damaged.
void logWarning(j_common_ptr cinfo) {
  JumpingErrorManager* err = errorManager(cinfo);
  if (err->quiet) return;
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  logMessage(err->log, "readJPEG: %s: %s\n", err->fileName, text);
}

// Called by the decoder as it goes: the scan limit, and the caller's cancel
// flag.
void monitorProgress(j_common_ptr cinfo) {
  JumpingErrorManager* err = errorManager(cinfo);
  const j_decompress_ptr dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (dinfo->input_scan_number > MAX_SCANS) {
    err->why = Jump::TOO_MANY_SCANS;
    std::longjmp(err->jump, 1);
  }
  if (cancelled(err)) jumpCancelled(err);
}

// The stdio source's refill, after a look at the cancel flag: every block of
// the file passes here, also while the decoder looks for a marker.
boolean fillInputBuffer(j_decompress_ptr cinfo) {
  JumpingErrorManager* err = errorManager(reinterpret_cast<j_common_ptr>(cinfo));
  if (cancelled(err)) jumpCancelled(err);
  return err->fillStdioBuffer(cinfo);
}

// libjpeg's own memory for one image (the whole-image coefficient buffer of a
// progressive file is the large part): 8 bytes per allowed pixel and 64 MB
// for the rest. A file that needs more fails as a fatal decoder error.
long decoderMemoryLimit(size_t maxPixels) {
  const size_t rest = size_t{64} << 20;
  const size_t perPixel = 8;
  const size_t limit = static_cast<size_t>(LONG_MAX);
  if (maxPixels > (limit - rest) / perPixel) return LONG_MAX;
  return static_cast<long>(rest + maxPixels * perPixel);
}

// The bytes of the whole-image coefficient buffer that the decoder allocates
// for a file with several scans: every component's 8 x 8 blocks, in whole
// MCUs, 64 coefficients of a JCOEF each. The header's sizes are at most
// 65535, so the sum fits in 64 bits; a 32-bit size_t saturates.
size_t coefficientBufferBytes(const jpeg_decompress_struct& cinfo) {
  unsigned long long bytes = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& component = cinfo.comp_info[c];
    const unsigned long long h = static_cast<unsigned long long>(component.h_samp_factor);
    const unsigned long long v = static_cast<unsigned long long>(component.v_samp_factor);
    const unsigned long long columns = (component.width_in_blocks + h - 1) / h * h;
    const unsigned long long rows = (component.height_in_blocks + v - 1) / v * v;
    bytes += columns * rows * DCTSIZE2 * sizeof(JCOEF);
  }
  return bytes > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(bytes);
}

// The library's inverse DCT method for a damaged picture's rows: the exact
// copy of its C code, so that the samples are the same on every machine. The
// decoder's quantisers are found through client_data.
void exactInverseDCT(j_decompress_ptr cinfo, jpeg_component_info* component, JCOEFPTR block,
                     JSAMPARRAY output, JDIMENSION column) {
  const Decoder* d = static_cast<const Decoder*>(cinfo->client_data);
  unsigned char samples[DCTSIZE2];
  inverseDCT(block, d->quant[component->component_index], samples);
  for (int r = 0; r < DCTSIZE; ++r) {
    std::memcpy(output[r] + column, samples + r * DCTSIZE, DCTSIZE);
  }
}

// After jpeg_start_decompress, which chose the library's methods: every
// component's inverse DCT becomes exactInverseDCT, with the quantisers the
// library took for the pass (a component without a table, of a cut file,
// keeps the library's zeros). False, with the library's methods left as
// they are, for a picture whose transform is not the accurate 8 x 8 one
// (other methods or scales than the default, other than 8-bit samples).
bool replaceTransform(Decoder* d) {
  jpeg_decompress_struct& cinfo = d->cinfo;
  if (cinfo.idct == nullptr || cinfo.dct_method != JDCT_ISLOW || cinfo.data_precision != 8 ||
      cinfo.num_components < 1 || cinfo.num_components > MAX_COMPONENTS) {
    return false;
  }
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& component = cinfo.comp_info[c];
    if (component.DCT_scaled_size != DCTSIZE || component.component_index != c) return false;
  }
  for (int c = 0; c < cinfo.num_components; ++c) {
    const JQUANT_TBL* table = cinfo.comp_info[c].quant_table;
    for (int i = 0; i < DCTSIZE2; ++i) {
      const unsigned value = table != nullptr ? table->quantval[i] : 0;
      d->quant[c][i] = static_cast<int16_t>(value < 32768 ? static_cast<int>(value)
                                                          : static_cast<int>(value) - 65536);
    }
    cinfo.idct->inverse_DCT[c] = exactInverseDCT;
  }
  return true;
}

// Lets go of the decoder and of the memory reserved for it.
void release(Decoder* d, const JPEGReadControl& control) {
  jpeg_destroy_decompress(&d->cinfo);
  if (d->reserved > 0 && control.releaseMemory) control.releaseMemory(d->reserved);
  d->reserved = 0;
}

// Tells the sink the picture's size: LOADED if it takes the picture,
// REFUSED if it does not (it wrote why), SHORT_OF_RESOURCES if it had no
// memory for it.
JPEGOutcome startSink(JPEGRowSink* sink, size_t width, size_t height, const char* fileName,
                      std::string* log) {
  try {
    return sink->start(width, height, fileName, log) ? JPEGOutcome::LOADED : JPEGOutcome::REFUSED;
  } catch (const std::bad_alloc&) {
    return JPEGOutcome::SHORT_OF_RESOURCES;
  }
}

// For a sink that looks at a span of each wanted row, after its start: the
// rows are cropped (jpeg_crop_scanline) to the wanted rows' spans together,
// widened by an MCU on each side, and the first column of the crop returned
// (0 for whole rows). The library's crop starts on an MCU's edge and gives a
// full decode's pixels but at its own left and right edges, which the smooth
// chroma upsampling takes for the picture's; the widening keeps every wanted
// pixel clear of them. A picture of several scans keeps whole rows: where
// its scans leave coefficients incomplete, the library smooths each block
// with its neighbours up to two blocks away, which the crop also cuts off.
// Called from decode(), whose setjmp catches the decoder's errors.
size_t cropToSpans(j_decompress_ptr cinfo, const JPEGRowSink& sink) {
  if (jpeg_has_multiple_scans(cinfo)) return 0;
  const size_t width = cinfo->output_width;
  size_t first = width, last = 0;
  for (size_t y = 0; y < cinfo->output_height; ++y) {
    if (!sink.wants(y)) continue;
    size_t from = 0, to = 0;
    sink.wantedSpan(y, &from, &to);
    to = std::min(to, width);
    if (from >= to) continue;
    first = std::min(first, from);
    last = std::max(last, to);
  }
  if (first >= last) return 0;
  const size_t margin = static_cast<size_t>(cinfo->max_h_samp_factor) * DCTSIZE;
  first = first > margin ? first - margin : 0;
  last = width - last > margin ? last + margin : width;
  if (first == 0 && last == width) return 0;
  JDIMENSION offset = static_cast<JDIMENSION>(first);
  JDIMENSION count = static_cast<JDIMENSION>(last - first);
  jpeg_crop_scanline(cinfo, &offset, &count);
  return offset;
}

// The rest of decode() for a picture read for its pixels, after the header:
// the coefficients of the whole file, then the pixels the sink looks at (the
// wanted column or span of each wanted row, or every pixel of a wanted row
// for a sink that takes whole rows). The sink's start comes where a
// row-by-row decode has it, before the data of a file of one scan and after
// all the scans of one of several, so that it comes at the same place among
// the decoder's warnings. When the coefficients turn out to be ones the
// library would not output as they are (a progressive file cut short),
// *fellBack is set before the sink has heard of the picture, for the caller
// to decode it again row by row. Called from
// decode(), whose setjmp catches the decoder's errors.
JPEGOutcome decodePixels(const char* fileName, const JPEGReadControl& control, JPEGRowSink* sink,
                         std::string* log, Decoder* d, bool* fellBack) {
  const bool multipleScans = jpeg_has_multiple_scans(&d->cinfo);
  const size_t width = d->cinfo.image_width;
  const size_t height = d->cinfo.image_height;
  if (!multipleScans) {
    const JPEGOutcome started = startSink(sink, width, height, fileName, log);
    if (started != JPEGOutcome::LOADED) {
      release(d, control);
      return started;
    }
  }
  d->pixels.prepare(d->cinfo);
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&d->cinfo);
  if (!CoefficientPixels::exact(d->cinfo)) {
    release(d, control);
    *fellBack = true;
    return JPEGOutcome::LOADED;
  }
  if (multipleScans) {
    const JPEGOutcome started = startSink(sink, width, height, fileName, log);
    if (started != JPEGOutcome::LOADED) {
      release(d, control);
      return started;
    }
  }
  d->pixels.attach(&d->cinfo, coefficients);
  // The pixels' block rows are allocated as they are first needed.
  const size_t pixelBytes = sink->pixelBytes();
  const bool onePixel = sink->onePixelPerRow();
  const bool span = !onePixel && sink->pixelSpanPerRow();
  try {
    for (size_t y = 0; y < height; ++y) {
      if (!sink->wants(y)) continue;
      unsigned char* row = sink->rowBuffer(y);
      const size_t x = onePixel ? sink->wantedColumn(y) : 0;
      if (span) {
        size_t first = 0, last = 0;
        sink->wantedSpan(y, &first, &last);
        for (size_t column = first; column < last && column < width; ++column) {
          unsigned char* pixel = row + column * pixelBytes;
          d->pixels.pixel(column, y, pixel);
          if (pixelBytes == 4) pixel[3] = 0xff;
        }
      } else if (!onePixel) {
        d->pixels.row(y, row, pixelBytes);
      } else if (x < width) {
        unsigned char* pixel = row + x * pixelBytes;
        d->pixels.pixel(x, y, pixel);
        if (pixelBytes == 4) pixel[3] = 0xff;
      }
      sink->rowDone(y);
    }
  } catch (const std::bad_alloc&) {
    release(d, control);
    return JPEGOutcome::SHORT_OF_RESOURCES;
  }
  jpeg_finish_decompress(&d->cinfo);
  return JPEGOutcome::LOADED;
}

// Decodes the open file into the sink. The one function with a setjmp: it
// owns no C++ objects, and the jump target frees what the decoder holds. The
// sink's calls all return before the next libjpeg call, so no jump passes
// through them.
JPEGOutcome decode(FILE* file, const char* fileName, const JPEGReadControl& control,
                   JPEGRowSink* sink, std::string* log, Decoder* d, const Way& way,
                   bool* fellBack) {
  d->cinfo.err = jpeg_std_error(&d->err.pub);
  d->err.pub.error_exit = jumpOnError;
  d->err.pub.output_message = logWarning;
  d->err.log = log;
  d->err.fileName = fileName;
  d->err.quiet = way.quiet;
  d->err.cancel = control.cancel;
  if (setjmp(d->err.jump) != 0) {
    if (d->err.why == Jump::TOO_MANY_SCANS) {
      logMessage(log, "readJPEG: %s has more than %d scans\n", fileName, MAX_SCANS);
    }
    const bool outOfMemory = d->err.why == Jump::ERROR && d->err.pub.msg_code == JERR_OUT_OF_MEMORY;
    release(d, control);
    switch (d->err.why) {
      case Jump::TOO_MANY_SCANS:
        return JPEGOutcome::REFUSED;
      case Jump::CANCELLED:
        return JPEGOutcome::CANCELLED;
      case Jump::ERROR:
        break;
    }
    return outOfMemory ? JPEGOutcome::SHORT_OF_RESOURCES : JPEGOutcome::FATAL;
  }

  jpeg_create_decompress(&d->cinfo);
  d->cinfo.client_data = d;
  d->cinfo.mem->max_memory_to_use = decoderMemoryLimit(control.maxPixels);
  d->progress.progress_monitor = monitorProgress;
  d->cinfo.progress = &d->progress;
  jpeg_stdio_src(&d->cinfo, file);
  d->err.fillStdioBuffer = d->cinfo.src->fill_input_buffer;
  d->cinfo.src->fill_input_buffer = fillInputBuffer;
  jpeg_read_header(&d->cinfo, TRUE);

  // Before the decoder allocates its buffers for the image: a header may
  // claim 65500 x 65500 pixels over a few bytes of data.
  const size_t claimedWidth = d->cinfo.image_width;
  const size_t claimedHeight = d->cinfo.image_height;
  if (claimedHeight != 0 && claimedWidth > control.maxPixels / claimedHeight) {
    logMessage(log, "readJPEG: %s: %zu x %zu pixels is more than the %zu a frame may have\n",
               fileName, claimedWidth, claimedHeight, control.maxPixels);
    release(d, control);
    return JPEGOutcome::REFUSED;
  }

  // A picture that decodes to RGB may come out as RGBX instead: the same
  // colour conversion, one byte more per pixel. Others keep their colour
  // space, so the component check below refuses them as before.
  const bool padded = sink->pixelBytes() == 4 && d->cinfo.out_color_space == JCS_RGB;
  if (padded) d->cinfo.out_color_space = JCS_EXT_RGBX;

  // A picture read for its pixels gets them computed from the coefficients
  // of the whole picture, where that is exact.
  const bool multipleScans = jpeg_has_multiple_scans(&d->cinfo);
  const bool fromCoefficients =
      way.coefficients && CoefficientPixels::supports(d->cinfo) &&
      (multipleScans || coefficientBufferBytes(d->cinfo) <= MAX_COEFFICIENT_BYTES);

  // A progressive file is decoded into a buffer of the whole image's
  // coefficients, which jpeg_start_decompress allocates, and so is every
  // file read for its pixels: the caller may hold it back until there is
  // memory for it.
  if ((multipleScans || fromCoefficients) && control.reserveMemory) {
    const size_t bytes = coefficientBufferBytes(d->cinfo);
    if (!control.reserveMemory(bytes)) jumpCancelled(&d->err);
    d->reserved = bytes;
  }
  // A sink that takes lumas gets a YCbCr picture's Y, decoded alone.
  const bool luma = sink->takesLuma() && !fromCoefficients &&
                    d->cinfo.jpeg_color_space == JCS_YCbCr && d->cinfo.num_components == 3;
  if (luma) d->cinfo.out_color_space = JCS_GRAYSCALE;
  sink->lumaRows(luma);
  if (fromCoefficients) return decodePixels(fileName, control, sink, log, d, fellBack);

  jpeg_start_decompress(&d->cinfo);
  d->libraryTransform = !(way.exactTransform && replaceTransform(d));

  if (d->cinfo.output_components != (luma ? 1 : padded ? 4 : 3)) {
    logMessage(log, "readJPEG: %s has %d components?!?\n", fileName, d->cinfo.output_components);
    release(d, control);
    return JPEGOutcome::REFUSED;
  }
  const size_t height = d->cinfo.output_height;
  const JPEGOutcome started = startSink(sink, d->cinfo.output_width, height, fileName, log);
  if (started != JPEGOutcome::LOADED) {
    release(d, control);
    return started;
  }

  // Rows the sink does not want are skipped with jpeg_skip_scanlines where
  // that gives the same rows after the skip as a full decode. libjpeg-turbo
  // upsamples a component that has half the rows with its smooth ("fancy")
  // upsampler, which keeps the rows around the skip, unless the component
  // also has half the columns and at most 2 of them; the simple upsampler it
  // takes then (and for other ratios) can hand over a different row after a
  // skip (a 4:2:0 picture up to 4 pixels wide does). So rows are skipped when
  // every component has all the rows (4:4:4, 4:2:2), or half of them through
  // the smooth upsampler (4:2:0, 4:4:0); otherwise they are decoded in full,
  // as are the unwanted rows at the end.
  bool skipRows = d->cinfo.do_fancy_upsampling;
  for (int c = 0; c < d->cinfo.num_components; ++c) {
    const jpeg_component_info& component = d->cinfo.comp_info[c];
    const bool allRows = component.v_samp_factor == d->cinfo.max_v_samp_factor;
    const bool halfRows = 2 * component.v_samp_factor == d->cinfo.max_v_samp_factor;
    const bool allColumns = component.h_samp_factor == d->cinfo.max_h_samp_factor;
    const bool halfColumns = 2 * component.h_samp_factor == d->cinfo.max_h_samp_factor;
    const bool smooth =
        halfRows && (allColumns || (halfColumns && component.downsampled_width > 2));
    if (!allRows && !smooth) skipRows = false;
  }

  const size_t cropFirst = sink->pixelSpanPerRow() ? cropToSpans(&d->cinfo, *sink) : 0;

  // Driven by the decoder's scanline counter alone: a truncated file makes
  // libjpeg warn and fill the missing rows, it does not stop the loop.
  while (d->cinfo.output_scanline < height) {
    const size_t y = d->cinfo.output_scanline;
    const bool wanted = sink->wants(y);
    if (!wanted && skipRows) {
      size_t unwanted = 1;
      while (y + unwanted < height && !sink->wants(y + unwanted)) ++unwanted;
      // Not the rows up to the end: a skip there leaves the rest of the data
      // unread, and a cut file would then miss its warning.
      if (y + unwanted < height &&
          jpeg_skip_scanlines(&d->cinfo, static_cast<JDIMENSION>(unwanted)) > 0) {
        continue;
      }
    }
    JSAMPROW row = sink->rowBuffer(y) + cropFirst * (luma ? 1 : sink->pixelBytes());
    jpeg_read_scanlines(&d->cinfo, &row, 1);
    if (wanted) sink->rowDone(y);
  }

  jpeg_finish_decompress(&d->cinfo);
  return JPEGOutcome::LOADED;
}

// Failures to open or read that say the machine is short of something rather
// than that the file is: another try with less running at once may succeed.
bool shortOfResources(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM; }

// Goes back to the start of the file for another decode; false, after a
// message, if it cannot.
bool rewind(FILE* file, const char* fileName, std::string* log) {
  std::clearerr(file);
  if (std::fseek(file, 0, SEEK_SET) == 0) return true;
  logMessage(log, "readJPEG: %s: %s\n", fileName, errorText(errno).c_str());
  return false;
}

}  // namespace

unsigned long long maxFileBytes(size_t maxPixels) {
  return (64ULL << 20) + 16ULL * static_cast<unsigned long long>(maxPixels);
}

JPEGOutcome readJPEG(const char* fileName, JPEGRowSink* sink, size_t maxPixels, std::string* log,
                     std::string* fatalError) {
  JPEGReadControl control;
  control.maxPixels = maxPixels;
  return readJPEG(fileName, sink, control, log, fatalError);
}

JPEGOutcome readJPEG(const char* fileName, JPEGRowSink* sink, const JPEGReadControl& control,
                     std::string* log, std::string* fatalError) {
  fatalError->clear();
  // Opened without blocking, so that a FIFO named like a frame reads as an
  // empty file instead of waiting for a writer; then read as usual.
  FILE* file = nullptr;
  const int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info;
  bool tooLarge = false;
  bool regular = false;
  if (fd >= 0) {
    const bool known = fstat(fd, &info) == 0;
    regular = known && S_ISREG(info.st_mode);
    if (known && S_ISDIR(info.st_mode)) {
      // A directory opens like a file on Linux and then reads as nothing.
      errno = EISDIR;
    } else if (known && S_ISREG(info.st_mode) && info.st_size > 0 &&
               static_cast<unsigned long long>(info.st_size) > maxFileBytes(control.maxPixels)) {
      // Larger than any picture within the pixel limit: decoding it could
      // take minutes (a sparse file reads as gigabytes of zeros).
      tooLarge = true;
    } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) {
      file = fdopen(fd, "rb");
    }
    if (file == nullptr) {
      const int error = errno;
      close(fd);
      errno = error;
    }
  }
  if (tooLarge) {
    logMessage(log, "readJPEG: %s: %lld bytes is more than a picture of at most %zu pixels takes\n",
               fileName, static_cast<long long>(info.st_size), control.maxPixels);
    return JPEGOutcome::REFUSED;
  }
  if (file == nullptr) {
    const int error = errno;
    if (shortOfResources(error)) {
      *fatalError = std::string("readJPEG: ") + fileName + ": " + errorText(error);
      return JPEGOutcome::SHORT_OF_RESOURCES;
    }
    // As perror("readJPEG") would write it.
    logMessage(log, "readJPEG: %s\n", errorText(error).c_str());
    logMessage(log, "readJPEG: Can't open %s for reading\n", fileName);
    return error == ENOENT ? JPEGOutcome::REFUSED : JPEGOutcome::UNREADABLE;
  }

  // A sink that looks at one pixel per row may get its pixels from the
  // coefficients (a regular file only, which can be read again from the
  // start). The decoder's messages are held back meanwhile, and dropped if
  // the file has to be decoded again row by row, which writes them itself.
  const bool tryCoefficients = sink->onePixelPerRow() && regular;
  std::string heldBack;
  bool fellBack = false;
  Decoder first;
  Decoder* decoder = &first;
  Way firstWay;
  firstWay.coefficients = tryCoefficients;
  JPEGOutcome outcome = decode(file, fileName, control, sink, tryCoefficients ? &heldBack : log,
                               decoder, firstWay, &fellBack);
  Decoder again;
  if (fellBack) {
    if (rewind(file, fileName, log)) {
      decoder = &again;
      outcome = decode(file, fileName, control, sink, log, decoder, Way{}, &fellBack);
    } else {
      outcome = JPEGOutcome::UNREADABLE;
    }
  } else if (!heldBack.empty()) {
    logMessage(log, "%s", heldBack.c_str());
  }

  // A picture the decoder warned about may hold out-of-range coefficients,
  // for which the library's SIMD inverse DCT gives other samples than its C
  // code, and so other rows on x86-64 than on ARM. Its rows, if they came
  // through the library's own transform, are made again with the C code's
  // arithmetic: from the coefficients where CoefficientPixels takes the
  // picture, else by the library's decode with the exact copy of its C
  // inverse DCT in place of its own. The sink hears of the picture again and
  // gets every wanted row once more; the warnings were written by the first
  // decode and are not written again. An intact picture (no warning) is
  // decoded once, as before.
  Decoder exact, exactAgain;
  if (outcome == JPEGOutcome::LOADED && decoder->libraryTransform &&
      decoder->err.pub.num_warnings > 0 && regular && !std::ferror(file)) {
    release(decoder, control);
    Way exactWay;
    exactWay.coefficients = true;
    exactWay.exactTransform = true;
    exactWay.quiet = true;
    fellBack = false;
    if (rewind(file, fileName, log)) {
      decoder = &exact;
      outcome = decode(file, fileName, control, sink, log, decoder, exactWay, &fellBack);
    } else {
      outcome = JPEGOutcome::UNREADABLE;
    }
    if (fellBack) {
      exactWay.coefficients = false;
      if (rewind(file, fileName, log)) {
        decoder = &exactAgain;
        outcome = decode(file, fileName, control, sink, log, decoder, exactWay, &fellBack);
      } else {
        outcome = JPEGOutcome::UNREADABLE;
      }
    }
  }
  if (outcome == JPEGOutcome::LOADED) {
    release(decoder, control);
    // A read error ends the data early, as a cut file does: the picture came
    // out, but the file is not what the disk holds.
    if (std::ferror(file)) {
      logMessage(log, "readJPEG: %s: %s\n", fileName, errorText(EIO).c_str());
      outcome = JPEGOutcome::UNREADABLE;
    }
  } else if (outcome == JPEGOutcome::FATAL) {
    *fatalError = std::string("readJPEG: ") + fileName + ": " + decoder->err.message;
  } else if (outcome == JPEGOutcome::SHORT_OF_RESOURCES) {
    *fatalError = std::string("readJPEG: ") + fileName + ": not enough memory to decode it";
  }
  std::fclose(file);
  return outcome;
}

bool RasterSink::start(size_t width, size_t height, const char* fileName, std::string* log) {
  this->width = width;
  this->height = height;
  rowLength = width * 3;
  if (rowLength / 3 == width && rowLength <= SIZE_MAX / height) {
    raster.reset(new (std::nothrow) unsigned char[rowLength * height]);
  }
  if (raster == nullptr) {
    logMessage(log, "readJPEG: %s: can't allocate a raster of %zu x %zu pixels\n", fileName, width,
               height);
    return false;
  }
  return true;
}

bool JPEG::load(const char* fileName) {
  RasterSink sink;
  if (readJPEG(fileName, &sink, maxPixels, log, &fatalError) != JPEGOutcome::LOADED) return false;
  samples = std::move(sink.raster);
  width = static_cast<int>(sink.width);
  height = static_cast<int>(sink.height);
  return true;
}
