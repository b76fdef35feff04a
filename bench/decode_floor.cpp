// decode-floor: the least work a run over a scan must do, for comparison with
// quorvellintax on the same files. Decodes every JPEG file named on the
// command line with libjpeg at its default parameters, one after the other,
// on one thread, into a row buffer that is used again for every file. Prints
// the number of files and pixels decoded; exits 1 if a file cannot be read.
//
// Usage: decode-floor FILE...
#include <cstddef>
#include <cstdio>
#include <vector>

// After the headers that declare size_t and FILE, which it needs.
// clang-format off
#include <jpeglib.h>
// clang-format on

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: decode-floor FILE...\n", stderr);
    return 2;
  }
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);  // a bad file ends the run: this is a benchmark
  jpeg_create_decompress(&cinfo);
  std::vector<unsigned char> buffer;
  unsigned long long pixels = 0;
  unsigned checksum = 0;
  for (int i = 1; i < argc; ++i) {
    FILE* file = std::fopen(argv[i], "rb");
    if (file == nullptr) {
      std::perror(argv[i]);
      return 1;
    }
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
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
  std::printf("decoded %d files, %llu pixels (checksum %u)\n", argc - 1, pixels, checksum);
  return 0;
}
