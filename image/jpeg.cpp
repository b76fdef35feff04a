#include "image/jpeg.h"

#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// libjpeg's standard error manager, with the file name at hand so that a fatal
// message says which frame it is about.
struct NamedErrorManager {
  jpeg_error_mgr pub;  // first member: libjpeg sees a plain jpeg_error_mgr
  const char* fileName;
};

// Replaces the standard error_exit: the same message and the same end of the
// process, prefixed with "readJPEG: <file>: ".
[[noreturn]] void exitNamingFile(j_common_ptr cinfo) {
  const NamedErrorManager* err = reinterpret_cast<NamedErrorManager*>(cinfo->err);
  char message[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, message);
  std::fprintf(stderr, "readJPEG: %s: %s\n", err->fileName, message);
  jpeg_destroy(cinfo);
  std::exit(EXIT_FAILURE);
}

}  // namespace

bool JPEG::load(const char* fileName) {
  FILE* file = std::fopen(fileName, "rb");
  if (file == nullptr) {
    std::perror("readJPEG");
    std::fprintf(stderr, "readJPEG: Can't open %s for reading\n", fileName);
    return false;
  }

  jpeg_decompress_struct cinfo;
  NamedErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = exitNamingFile;
  err.fileName = fileName;
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);

  const size_t rowLength = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
  if (cinfo.output_components != 3) {
    std::fprintf(stderr, "readJPEG: %s has %d components?!?\n", fileName, cinfo.output_components);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return false;
  }

  JSAMPARRAY rowBuffer = (*cinfo.mem->alloc_sarray)(
      reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, static_cast<JDIMENSION>(rowLength), 1);

  // The raster is allocated before the old one is released, so that a raster
  // too large for this machine leaves the image as it was.
  const size_t rows = cinfo.output_height;
  unsigned char* raster = nullptr;
  if (rows == 0 || rowLength <= SIZE_MAX / rows) {
    raster = new (std::nothrow) unsigned char[rowLength * rows];
  }
  if (raster == nullptr) {
    std::fprintf(stderr, "readJPEG: %s: can't allocate a raster of %u x %u pixels\n", fileName,
                 static_cast<unsigned>(cinfo.output_width),
                 static_cast<unsigned>(cinfo.output_height));
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return false;
  }
  samples.reset(raster);
  height = static_cast<int>(cinfo.output_height);
  width = static_cast<int>(cinfo.output_width);

  // Driven by the decoder's scanline counter alone: a truncated file makes
  // libjpeg warn and fill the missing rows, it does not stop the loop.
  while (cinfo.output_scanline < cinfo.output_height) {
    const size_t row = cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, rowBuffer, 1);
    std::memcpy(samples.get() + row * rowLength, rowBuffer[0], rowLength);
  }

  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
  return true;
}
