// decode-floor: the least work a run over a scan must do, for comparison with
// quorvellintax on the same files. Decodes every JPEG file named on the
// command line with libjpeg at its default parameters, one after the other,
// on one thread, into a row buffer that is used again for every file. Prints
// the number of files and pixels decoded; exits 1 if a file cannot be read.
// With --entropy-only, each file is only entropy-decoded into its DCT
// coefficients (jpeg_read_coefficients): the part of a decode that no reader
// of a JPEG file can leave out.
//
// Usage: decode-floor [--entropy-only] FILE...
#include <malloc.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

// After the headers that declare size_t and FILE, which it needs.
// clang-format off
#include <jpeglib.h>
// clang-format on

int main(int argc, char** argv) {
  const bool entropyOnly = argc > 1 && std::strcmp(argv[1], "--entropy-only") == 0;
  const int first = entropyOnly ? 2 : 1;
  if (argc <= first) {
    std::fputs("usage: decode-floor [--entropy-only] FILE...\n", stderr);
    return 2;
  }
  // Freed buffers kept for the next file, as quorvellintax keeps them.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);  // a bad file ends the run: this is a benchmark
  jpeg_create_decompress(&cinfo);
  std::vector<unsigned char> buffer;
  unsigned long long pixels = 0;
  unsigned checksum = 0;
  for (int i = first; i < argc; ++i) {
    FILE* file = std::fopen(argv[i], "rb");
    if (file == nullptr) {
      std::perror(argv[i]);
      return 1;
    }
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    if (entropyOnly) {
      jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&cinfo);
      JBLOCKARRAY rows = (*cinfo.mem->access_virt_barray)(
          reinterpret_cast<j_common_ptr>(&cinfo), coefficients[0], 0, 1, FALSE);
      checksum += static_cast<unsigned>(rows[0][0][0]);
      jpeg_finish_decompress(&cinfo);
      pixels += static_cast<unsigned long long>(cinfo.image_width) * cinfo.image_height;
      std::fclose(file);
      continue;
    }
    jpeg_start_decompress(&cinfo);
    const size_t rowLength = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
    const int rowsPerCall = cinfo.rec_outbuf_height;
    buffer.resize(rowLength * rowsPerCall);
    JSAMPROW rows[16];
    for (int r = 0; r < rowsPerCall && r < 16; ++r) rows[r] = buffer.data() + r * rowLength;
    while (cinfo.output_scanline < cinfo.output_height) {
      jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(rowsPerCall));
      checksum += buffer[0];
    }
    jpeg_finish_decompress(&cinfo);
    pixels += static_cast<unsigned long long>(cinfo.output_width) * cinfo.output_height;
    std::fclose(file);
  }
  jpeg_destroy_decompress(&cinfo);
  std::printf("decoded %d files, %llu pixels (checksum %u)\n", argc - first, pixels, checksum);
  return 0;
}
