/*
 * Compresses an interleaved 8-bit raster into a memory buffer with libjpeg, then puts that buffer
 * on disk in one go through an OutputFile. The raster is checked before any libjpeg object exists,
 * so that early return has nothing to release. The overload without an error pointer forwards to
 * the other one and prints its message.
 */
#include "aids/jpeg_writer.h"

#include <jpeglib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scan/message_text.h"
#include "toolkit/output_file.h"

namespace {

// Writes the bytes to `path` so that a failed write leaves neither a cut file
// nor a temporary one (see OutputFile). False, with "path: ...: reason" in
// *error, on failure.
bool writeWhole(const std::string& path, const unsigned char* bytes, size_t size,
                std::string* error) {
  OutputFile output;
  if (!output.open(path, error)) return false;
  if (std::fwrite(bytes, 1, size, output.stream()) != size) {
    *error = output.writeError("the picture");
    return false;
  }
  return output.commit(error, "the picture");
}

}  // namespace

bool writeJpeg(const std::string& path, int width, int height, int components,
               const std::vector<unsigned char>& samples, const JpegOptions& options) {
  std::string error;
  if (writeJpeg(path, width, height, components, samples, options, &error)) return true;
  std::fprintf(stderr, "%s\n", error.c_str());
  return false;
}

bool writeJpeg(const std::string& path, int width, int height, int components,
               const std::vector<unsigned char>& samples, const JpegOptions& options,
               std::string* error) {
  // Widened first, so that the products are formed in size_t. A 4 x 2 RGB raster needs 4 * 3 * 2 =
  // 24 samples.
  const size_t rowLength = static_cast<size_t>(width) * components;
  if (width < 1 || height < 1 || samples.size() != rowLength * height ||
      (components != 1 && components != 3 && components != 4)) {
    *error = "writeJpeg: " + shownName(path) + ": bad raster";
    return false;
  }
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // The error manager comes before jpeg_create_compress, which can already report through it, and
  // must live as long as cinfo, which points to it.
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
  // Needs the component count and colour space above, and resets the coding parameters, so every
  // option has to be applied after it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  if (components == 3) {
    // The luma's sampling factors; the chroma's are 1 x 1.
    const int s = options.subsampling;
    // 420 gives luma 2 x 2, so chroma keeps half the columns and half the rows; 411 gives 4 x 1. A
    // value not named here is coded as 422, 2 x 1.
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
    // libjpeg's row type is not const, though the compressor only reads the row.
    // jpeg_write_scanlines advances next_scanline, which ends the loop.
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * rowLength);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  // Flushes the last data and sets the final buffer pointer and size, so neither may be used
  // before it.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  const bool written = writeWhole(path, compressed, compressedSize, error);
  // jpeg_destroy_compress leaves the memory destination's buffer to the caller, so it is freed
  // here whether or not the write succeeded.
  std::free(compressed);
  return written;
}
