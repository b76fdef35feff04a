#include "image/jpeg.h"

#include <jpeglib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// A progressive file may repeat its scans without end; a camera writes a
// dozen. More than this many scans is refused, which bounds the decoding time
// of a file of any length.
constexpr int MAX_SCANS = 1000;

// libjpeg's standard error manager, whose error_exit formats the message and
// jumps back into decode() instead of ending the process.
struct JumpingErrorManager {
  jpeg_error_mgr pub;  // first member: libjpeg sees a plain jpeg_error_mgr
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool tooManyScans;  // the jump came from the scan limit, not from an error
};

// Everything of one load that decode() changes after its setjmp. It lives in
// load()'s frame, so nothing that the jump skips over is a local of decode().
struct Decoder {
  jpeg_decompress_struct cinfo{};
  JumpingErrorManager err{};
  jpeg_progress_mgr progress{};
  unsigned char* raster = nullptr;  // owned here until the image takes it
};

enum class Outcome { LOADED, REFUSED, FATAL };

[[noreturn]] void jumpOnError(j_common_ptr cinfo) {
  JumpingErrorManager* err = reinterpret_cast<JumpingErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void limitScans(j_common_ptr cinfo) {
  const j_decompress_ptr dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (dinfo->input_scan_number > MAX_SCANS) {
    JumpingErrorManager* err = reinterpret_cast<JumpingErrorManager*>(cinfo->err);
    err->tooManyScans = true;
    std::longjmp(err->jump, 1);
  }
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

// Decodes the open file into d->raster. The one function with a setjmp: it
// owns no C++ objects, and the jump target frees what the decoder and the
// raster hold. On LOADED the raster is width x height x 3 bytes of
// d->cinfo's output size.
Outcome decode(FILE* file, const char* fileName, size_t maxPixels, Decoder* d) {
  d->cinfo.err = jpeg_std_error(&d->err.pub);
  d->err.pub.error_exit = jumpOnError;
  if (setjmp(d->err.jump) != 0) {
    if (d->err.tooManyScans) {
      std::fprintf(stderr, "readJPEG: %s has more than %d scans\n", fileName, MAX_SCANS);
    }
    jpeg_destroy_decompress(&d->cinfo);
    delete[] d->raster;
    d->raster = nullptr;
    return d->err.tooManyScans ? Outcome::REFUSED : Outcome::FATAL;
  }

  jpeg_create_decompress(&d->cinfo);
  d->cinfo.mem->max_memory_to_use = decoderMemoryLimit(maxPixels);
  d->progress.progress_monitor = limitScans;
  d->cinfo.progress = &d->progress;
  jpeg_stdio_src(&d->cinfo, file);
  jpeg_read_header(&d->cinfo, TRUE);

  // Before the decoder allocates its buffers for the image: a header may
  // claim 65500 x 65500 pixels over a few bytes of data.
  const size_t claimedWidth = d->cinfo.image_width;
  const size_t claimedHeight = d->cinfo.image_height;
  if (claimedHeight != 0 && claimedWidth > maxPixels / claimedHeight) {
    std::fprintf(stderr, "readJPEG: %s: %zu x %zu pixels is more than the %zu a frame may have\n",
                 fileName, claimedWidth, claimedHeight, maxPixels);
    jpeg_destroy_decompress(&d->cinfo);
    return Outcome::REFUSED;
  }

  jpeg_start_decompress(&d->cinfo);

  const size_t rowLength = static_cast<size_t>(d->cinfo.output_width) * d->cinfo.output_components;
  if (d->cinfo.output_components != 3) {
    std::fprintf(stderr, "readJPEG: %s has %d components?!?\n", fileName,
                 d->cinfo.output_components);
    jpeg_destroy_decompress(&d->cinfo);
    return Outcome::REFUSED;
  }

  JSAMPARRAY rowBuffer =
      (*d->cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d->cinfo), JPOOL_IMAGE,
                                    static_cast<JDIMENSION>(rowLength), 1);

  const size_t rows = d->cinfo.output_height;
  if (rows == 0 || rowLength <= SIZE_MAX / rows) {
    d->raster = new (std::nothrow) unsigned char[rowLength * rows];
  }
  if (d->raster == nullptr) {
    std::fprintf(stderr, "readJPEG: %s: can't allocate a raster of %u x %u pixels\n", fileName,
                 static_cast<unsigned>(d->cinfo.output_width),
                 static_cast<unsigned>(d->cinfo.output_height));
    jpeg_destroy_decompress(&d->cinfo);
    return Outcome::REFUSED;
  }

  // Driven by the decoder's scanline counter alone: a truncated file makes
  // libjpeg warn and fill the missing rows, it does not stop the loop.
  while (d->cinfo.output_scanline < d->cinfo.output_height) {
    const size_t row = d->cinfo.output_scanline;
    jpeg_read_scanlines(&d->cinfo, rowBuffer, 1);
    std::memcpy(d->raster + row * rowLength, rowBuffer[0], rowLength);
  }

  jpeg_finish_decompress(&d->cinfo);
  return Outcome::LOADED;
}

}  // namespace

bool JPEG::load(const char* fileName) {
  fatalError.clear();
  // Opened without blocking, so that a FIFO named like a frame reads as an
  // empty file instead of waiting for a writer; then read as usual.
  FILE* file = nullptr;
  const int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info;
  if (fd >= 0) {
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      // A directory opens like a file on Linux and then reads as nothing.
      errno = EISDIR;
    } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) {
      file = fdopen(fd, "rb");
    }
    if (file == nullptr) {
      const int error = errno;
      close(fd);
      errno = error;
    }
  }
  if (file == nullptr) {
    std::perror("readJPEG");
    std::fprintf(stderr, "readJPEG: Can't open %s for reading\n", fileName);
    return false;
  }

  Decoder decoder;
  const Outcome outcome = decode(file, fileName, maxPixels, &decoder);
  if (outcome == Outcome::LOADED) {
    samples.reset(decoder.raster);
    height = static_cast<int>(decoder.cinfo.output_height);
    width = static_cast<int>(decoder.cinfo.output_width);
    jpeg_destroy_decompress(&decoder.cinfo);
  } else if (outcome == Outcome::FATAL) {
    fatalError = std::string("readJPEG: ") + fileName + ": " + decoder.err.message;
  }
  std::fclose(file);
  return outcome == Outcome::LOADED;
}
