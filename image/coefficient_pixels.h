// Single pixels of a colour JPEG computed from its DCT coefficients, byte for
// byte as libjpeg-turbo's default decompression gives them: its accurate
// integer inverse DCT, its upsampling of the chroma components (the smooth one
// where it takes it, the plain one elsewhere), its YCbCr to RGB tables and its
// range limiting. A reader that needs one pixel per row entropy-decodes the
// file (jpeg_read_coefficients) and asks for those pixels only, which is much
// less work than decoding every pixel.
//
// Only the pictures this is proven exact for are taken (see supports() and
// exact()); the reader decodes the others in full. The inverse DCT
// (image/block_idct) is the library's C code's, so that a damaged file's
// out-of-range coefficients give the same bytes on every machine.
#ifndef QUORVELLINTAX_IMAGE_COEFFICIENT_PIXELS_H_
#define QUORVELLINTAX_IMAGE_COEFFICIENT_PIXELS_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// After the headers that declare size_t and FILE, which it needs.
// clang-format off
#include <jpeglib.h>
// clang-format on

class CoefficientPixels {
 public:
  // Whether a picture whose header jpeg_read_header has read, with the
  // default decompression parameters, is one whose pixels this computes:
  // 8-bit YCbCr with three components decoded to RGB, chroma components of
  // sampling 1 x 1 and a luma component of 1 x 1, 2 x 1, 2 x 2, 1 x 2 or
  // 4 x 1 (4:4:4, 4:2:2, 4:2:0, 4:4:0, 4:1:1).
  static bool supports(const jpeg_decompress_struct& cinfo);

  // After jpeg_read_coefficients: false when the library would not output
  // the coefficients as they are (a progressive file whose scans left some
  // coefficient incomplete, whose blocks the library smooths).
  static bool exact(const jpeg_decompress_struct& cinfo);

  // After jpeg_read_header, before jpeg_read_coefficients: takes the memory
  // the pixels need for a picture of this header's sizes. Taken before the
  // library's coefficient buffer, it does not stand in the way of the
  // allocator's using that buffer's space again for the next picture.
  void prepare(const jpeg_decompress_struct& cinfo);

  // For a picture that supports() and exact() accept, with the coefficients
  // jpeg_read_coefficients returned. Holds no memory of its own beyond the
  // object; cinfo must outlive it.
  void attach(j_decompress_ptr cinfo, jvirt_barray_ptr* coefficients);

  // The red, green and blue of pixel (x, y) of the picture, x below its
  // width and y below its height.
  void pixel(size_t x, size_t y, unsigned char rgb[3]);

  // Every pixel of row y, the same as pixel() gives them, into `out`:
  // red, green and blue, and with pixelBytes 4 a filler byte of 255 after
  // each pixel (libjpeg-turbo's RGBX). For a reader that takes whole rows.
  void row(size_t y, unsigned char* out, size_t pixelBytes);

 private:
  // How one component's samples become the picture's: the ratio of the
  // sampling factors and whether the smooth upsampler applies in each
  // direction.
  struct Component {
    size_t widthInBlocks = 0, heightInBlocks = 0;
    size_t width = 0, height = 0;  // samples: the component's downsampled size
    size_t hRatio = 1, vRatio = 1;
    bool smooth = false;  // the smooth upsampler for a ratio of 2
    int16_t quant[DCTSIZE2] = {};
  };
  // The inverse-transformed blocks of one row of blocks of a component, each
  // transformed when first needed.
  struct CachedRow {
    size_t blockRow = SIZE_MAX;
    std::vector<unsigned char> samples;  // block by block, 64 each
    std::vector<unsigned char> done;     // per block: 1 transformed
    // Holds block row `row` of `blocks` blocks, none transformed yet.
    void hold(size_t row, size_t blocks);
  };

  CachedRow& cachedRow(int component, size_t blockRow);
  // Transforms a block of the row if it is not yet.
  void transform(int component, CachedRow& row, size_t blockColumn);
  int sample(int component, size_t row, size_t column);
  int upsampled(int component, size_t x, size_t y);
  // Sample row r of a component, every column of its blocks, into *line.
  void sampleLine(int component, size_t r, std::vector<unsigned char>* line);
  // The component's upsampled values of picture row y, as upsampled() gives
  // them, into upsampledRow[component].
  void upsampleRow(int component, size_t y);

  j_decompress_ptr cinfo = nullptr;
  jvirt_barray_ptr* coefficients = nullptr;
  Component components[3];
  // Two rows of blocks per component: a row of the picture and the smooth
  // upsampler's neighbour row lie in at most two.
  CachedRow rows[3][2];
  size_t lastRow[3] = {0, 0, 0};  // the slot used last
  size_t pictureWidth = 0;
  // row()'s working lines: each component's two sample rows and its
  // upsampled row.
  std::vector<unsigned char> lines[3][2];
  std::vector<int> upsampledRow[3];
};

#endif  // QUORVELLINTAX_IMAGE_COEFFICIENT_PIXELS_H_
