#include "tools/jpeg_writer.h"

#include <jpeglib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scan/message_text.h"

namespace {

// Writes the bytes to `path` through a temporary file beside it, renamed into
// place once whole: a failed write leaves neither a cut file nor the
// temporary one. False, with "path: reason" on standard error, on failure.
bool writeWhole(const std::string& path, const unsigned char* bytes, size_t size) {
  const std::string temporary = path + ".part";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "%s: %s\n", shownName(path).c_str(), std::strerror(errno));
    return false;
  }
  int error = 0;
  if (std::fwrite(bytes, 1, size, file) != size || std::fflush(file) != 0) error = errno;
  if (std::fclose(file) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    std::remove(temporary.c_str());
    std::fprintf(stderr, "%s: %s\n", shownName(path).c_str(), std::strerror(error));
    return false;
  }
  return true;
}

}  // namespace

bool writeJpeg(const std::string& path, int width, int height, int components,
               const std::vector<unsigned char>& samples, const JpegOptions& options) {
  const size_t rowLength = static_cast<size_t>(width) * components;
  if (width < 1 || height < 1 || samples.size() != rowLength * height ||
      (components != 1 && components != 3 && components != 4)) {
    std::fprintf(stderr, "writeJpeg: %s: bad raster\n", path.c_str());
    return false;
  }
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  // Compressed in memory, where libjpeg has no write to fail, then written whole.
  unsigned char* compressed = nullptr;
  unsigned long compressedSize = 0;
  jpeg_mem_dest(&cinfo, &compressed, &compressedSize);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  if (components == 3) {
    // The luma's sampling factors; the chroma's are 1 x 1.
    const int s = options.subsampling;
    cinfo.comp_info[0].h_samp_factor = s == 444 || s == 440 ? 1 : s == 411 ? 4 : 2;
    cinfo.comp_info[0].v_samp_factor = s == 420 || s == 440 ? 2 : 1;
    for (int c = 1; c < 3; ++c) {
      cinfo.comp_info[c].h_samp_factor = 1;
      cinfo.comp_info[c].v_samp_factor = 1;
    }
  }
  if (options.progressive) jpeg_simple_progression(&cinfo);
  cinfo.arith_code = options.arithmetic ? TRUE : FALSE;
  cinfo.restart_in_rows = options.restartRows;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * rowLength);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  const bool written = writeWhole(path, compressed, compressedSize);
  std::free(compressed);
  return written;
}
