// A small JPEG writer over libjpeg's compressor, for test fixtures and
// synthesised scans: a raster of 8-bit samples (1, 3 or 4 components per pixel, rows top
// to bottom) becomes a JPEG file, baseline unless the options ask for another
// coding.
#ifndef QUORVELLINTAX_TOOLS_JPEG_WRITER_H_
#define QUORVELLINTAX_TOOLS_JPEG_WRITER_H_

#include <string>
#include <vector>

struct JpegOptions {
  int quality = 95;
  // Chroma subsampling of a colour image: 444, 422, 420, 440 (half the rows)
  // or 411 (a quarter of the columns).
  int subsampling = 444;
  bool progressive = false;  // libjpeg's standard progressive scan script
  bool arithmetic = false;   // arithmetic instead of Huffman coding
  int restartRows = 0;       // a restart marker every this many MCU rows, 0 for none
};

// Writes width x height pixels of `components` samples each (1 grayscale,
// 3 RGB, 4 CMYK), replacing a file of that name. Returns false, with a message
// naming the file on standard error, if it cannot be written; a failed write
// leaves no cut file behind.
bool writeJpeg(const std::string& path, int width, int height, int components,
               const std::vector<unsigned char>& samples, const JpegOptions& options = {});

// The same with the message in *error instead of on standard error.
bool writeJpeg(const std::string& path, int width, int height, int components,
               const std::vector<unsigned char>& samples, const JpegOptions& options,
               std::string* error);

#endif  // QUORVELLINTAX_TOOLS_JPEG_WRITER_H_
