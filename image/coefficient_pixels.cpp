// The upsampling and the colour conversion below follow the algorithms of the
// Independent JPEG Group's software (jdsample.c, jdcolor.c; copyright (C)
// 1991-1998 Thomas G. Lane, and Guido Vollbeding) as libjpeg-turbo (copyright
// (C) the libjpeg-turbo Project contributors) has them, so that the pixels
// come out the same. This software is based in part on the work of the
// Independent JPEG Group. See LICENSE.
#include "image/coefficient_pixels.h"

#include <cstdint>
#include <cstring>

#include "image/block_idct.h"

namespace {

// 0 .. 255 from a colour sum.
int clampSample(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// The YCbCr to RGB conversion's fixed-point factors, FIX(x) = x * 2^16
// rounded, and its rounding half.
constexpr int32_t CR_RED = 91881;    // 1.40200
constexpr int32_t CB_BLUE = 116130;  // 1.77200
constexpr int32_t CR_GREEN = 46802;  // 0.71414
constexpr int32_t CB_GREEN = 22554;  // 0.34414
constexpr int32_t ONE_HALF = 1 << 15;

// The library's YCbCr to RGB conversion of one pixel, the chroma values
// less 128.
void toRGB(int luma, int cb, int cr, unsigned char rgb[3]) {
  rgb[0] = static_cast<unsigned char>(clampSample(luma + ((CR_RED * cr + ONE_HALF) >> 16)));
  rgb[1] = static_cast<unsigned char>(
      clampSample(luma + ((-CB_GREEN * cb + ONE_HALF - CR_GREEN * cr) >> 16)));
  rgb[2] = static_cast<unsigned char>(clampSample(luma + ((CB_BLUE * cb + ONE_HALF) >> 16)));
}

bool ratioSupported(int h, int v) {
  return (h == 1 && v == 1) || (h == 2 && v == 1) || (h == 2 && v == 2) || (h == 1 && v == 2) ||
         (h == 4 && v == 1);
}

}  // namespace

bool CoefficientPixels::supports(const jpeg_decompress_struct& cinfo) {
  if (cinfo.num_components != 3 || cinfo.jpeg_color_space != JCS_YCbCr ||
      cinfo.data_precision != 8) {
    return false;
  }
  if (cinfo.out_color_space != JCS_RGB && cinfo.out_color_space != JCS_EXT_RGBX) return false;
  if (!cinfo.do_fancy_upsampling || cinfo.dct_method != JDCT_ISLOW || cinfo.quantize_colors ||
      cinfo.CCIR601_sampling || cinfo.scale_num != cinfo.scale_denom) {
    return false;
  }
  const jpeg_component_info* c = cinfo.comp_info;
  if (c[0].h_samp_factor != cinfo.max_h_samp_factor ||
      c[0].v_samp_factor != cinfo.max_v_samp_factor) {
    return false;
  }
  if (c[1].h_samp_factor != c[2].h_samp_factor || c[1].v_samp_factor != c[2].v_samp_factor) {
    return false;
  }
  // The chroma components at 1 x 1, as cameras and libjpeg write them; the
  // tests prove these.
  if (c[1].h_samp_factor != 1 || c[1].v_samp_factor != 1) return false;
  return ratioSupported(cinfo.max_h_samp_factor, cinfo.max_v_samp_factor);
}

bool CoefficientPixels::exact(const jpeg_decompress_struct& cinfo) {
  if (!cinfo.progressive_mode) return true;
  if (cinfo.coef_bits == nullptr) return false;
  for (int c = 0; c < cinfo.num_components; ++c) {
    for (int k = 0; k < DCTSIZE2; ++k) {
      if (cinfo.coef_bits[c][k] != 0) return false;
    }
  }
  return true;
}

void CoefficientPixels::attach(j_decompress_ptr decompressor, jvirt_barray_ptr* arrays) {
  cinfo = decompressor;
  coefficients = arrays;
  pictureWidth = cinfo->image_width;
  for (int c = 0; c < 3; ++c) {
    const jpeg_component_info& info = cinfo->comp_info[c];
    Component& k = components[c];
    k.widthInBlocks = info.width_in_blocks;
    k.heightInBlocks = info.height_in_blocks;
    k.width = info.downsampled_width;
    k.height = info.downsampled_height;
    k.hRatio = static_cast<size_t>(cinfo->max_h_samp_factor / info.h_samp_factor);
    k.vRatio = static_cast<size_t>(cinfo->max_v_samp_factor / info.v_samp_factor);
    // The library's smooth upsampler takes a ratio of 2 in either direction
    // or both, except for a component of at most 2 columns with half the
    // columns, which it replicates instead.
    const bool halfColumns = k.hRatio == 2 && (k.vRatio == 1 || k.vRatio == 2);
    const bool halfRows = k.vRatio == 2 && k.hRatio == 1;
    k.smooth = halfRows || (halfColumns && k.width > 2);
    // A component without a scan of its own (a cut file) has no table yet:
    // the library's multipliers stay 0 then.
    const JQUANT_TBL* table = info.quant_table;
    for (int i = 0; i < DCTSIZE2; ++i) {
      const unsigned value = table != nullptr ? table->quantval[i] : 0;
      k.quant[i] = static_cast<int16_t>(value < 32768 ? static_cast<int>(value)
                                                      : static_cast<int>(value) - 65536);
    }
    for (CachedRow& row : rows[c]) row.blockRow = SIZE_MAX;
    lastRow[c] = 0;
  }
}

void CoefficientPixels::CachedRow::hold(size_t row, size_t blocks) {
  blockRow = row;
  samples.resize(blocks * DCTSIZE2);
  done.assign(blocks, 0);
}

void CoefficientPixels::prepare(const jpeg_decompress_struct& header) {
  for (int c = 0; c < 3; ++c) {
    for (CachedRow& row : rows[c]) row.hold(SIZE_MAX, header.comp_info[c].width_in_blocks);
  }
}

CoefficientPixels::CachedRow& CoefficientPixels::cachedRow(int component, size_t blockRow) {
  CachedRow* slots = rows[component];
  size_t slot = lastRow[component];
  if (slots[slot].blockRow != blockRow) {
    slot = 1 - slot;
    if (slots[slot].blockRow != blockRow) {
      // Sized by prepare() already (or here, for a caller that did not
      // call it).
      slots[slot].hold(blockRow, components[component].widthInBlocks);
    }
    lastRow[component] = slot;
  }
  return slots[slot];
}

void CoefficientPixels::transform(int component, CachedRow& row, size_t blockColumn) {
  if (row.done[blockColumn] != 0) return;
  JBLOCKARRAY blocks = (*cinfo->mem->access_virt_barray)(
      reinterpret_cast<j_common_ptr>(cinfo), coefficients[component],
      static_cast<JDIMENSION>(row.blockRow), 1, FALSE);
  inverseDCT(blocks[0][blockColumn], components[component].quant,
             &row.samples[blockColumn * DCTSIZE2]);
  row.done[blockColumn] = 1;
}

// Sample (row, column) of a component as the inverse DCT writes it, row and
// column within its blocks.
int CoefficientPixels::sample(int component, size_t row, size_t column) {
  CachedRow& cached = cachedRow(component, row / DCTSIZE);
  const size_t block = column / DCTSIZE;
  transform(component, cached, block);
  return cached.samples[block * DCTSIZE2 + (row % DCTSIZE) * DCTSIZE + column % DCTSIZE];
}

// The component's value at picture pixel (x, y) after upsampling: the
// library's smooth upsampler (3/4 of the nearer sample and 1/4 of the next
// one in each direction it halves, the edge samples standing in for their
// missing neighbours), or the plain replication.
int CoefficientPixels::upsampled(int component, size_t x, size_t y) {
  const Component& k = components[component];
  if (k.hRatio == 1 && k.vRatio == 1) return sample(component, y, x);
  if (!k.smooth) return sample(component, y / k.vRatio, x / k.hRatio);
  const bool leftHalf = x % 2 == 0, upperHalf = y % 2 == 0;
  if (k.vRatio == 1) {
    const size_t j = x / 2;
    const size_t other = leftHalf ? (j > 0 ? j - 1 : j) : (j + 1 < k.width ? j + 1 : j);
    return (3 * sample(component, y, j) + sample(component, y, other) + (leftHalf ? 1 : 2)) >> 2;
  }
  const size_t r = y / 2;
  const size_t otherRow = upperHalf ? (r > 0 ? r - 1 : r) : (r + 1 < k.height ? r + 1 : r);
  if (k.hRatio == 1) {
    return (3 * sample(component, r, x) + sample(component, otherRow, x) + (upperHalf ? 1 : 2)) >>
           2;
  }
  const size_t j = x / 2;
  const size_t other = leftHalf ? (j > 0 ? j - 1 : j) : (j + 1 < k.width ? j + 1 : j);
  const int near = 3 * sample(component, r, j) + sample(component, otherRow, j);
  const int far = 3 * sample(component, r, other) + sample(component, otherRow, other);
  return (3 * near + far + (leftHalf ? 8 : 7)) >> 4;
}

void CoefficientPixels::pixel(size_t x, size_t y, unsigned char rgb[3]) {
  const int luma = upsampled(0, x, y);
  const int cb = upsampled(1, x, y) - 128;
  const int cr = upsampled(2, x, y) - 128;
  toRGB(luma, cb, cr, rgb);
}

void CoefficientPixels::sampleLine(int component, size_t r, std::vector<unsigned char>* line) {
  CachedRow& cached = cachedRow(component, r / DCTSIZE);
  const size_t blocks = components[component].widthInBlocks;
  line->resize(blocks * DCTSIZE);
  for (size_t b = 0; b < blocks; ++b) {
    transform(component, cached, b);
    std::memcpy(line->data() + b * DCTSIZE, &cached.samples[b * DCTSIZE2 + (r % DCTSIZE) * DCTSIZE],
                DCTSIZE);
  }
}

// The steps of upsampled(), a row at a time: the component's one or two
// sample rows are taken once, then each pixel's value from them.
void CoefficientPixels::upsampleRow(int component, size_t y) {
  const Component& k = components[component];
  std::vector<int>& values = upsampledRow[component];
  values.resize(pictureWidth);
  std::vector<unsigned char>& near = lines[component][0];
  std::vector<unsigned char>& other = lines[component][1];
  const bool twoRows = k.smooth && k.vRatio == 2;
  const size_t r = y / k.vRatio;
  sampleLine(component, r, &near);
  if (twoRows) {
    const bool upperHalf = y % 2 == 0;
    sampleLine(component, upperHalf ? (r > 0 ? r - 1 : r) : (r + 1 < k.height ? r + 1 : r), &other);
  }
  const unsigned char* a = near.data();
  const unsigned char* b = other.data();
  const int vertical = y % 2 == 0 ? 1 : 2;
  for (size_t x = 0; x < pictureWidth; ++x) {
    if (!k.smooth) {
      values[x] = a[x / k.hRatio];
      continue;
    }
    if (k.hRatio == 1) {  // half the rows only
      values[x] = (3 * a[x] + b[x] + vertical) >> 2;
      continue;
    }
    const bool leftHalf = x % 2 == 0;
    const size_t j = x / 2;
    const size_t o = leftHalf ? (j > 0 ? j - 1 : j) : (j + 1 < k.width ? j + 1 : j);
    if (!twoRows) {
      values[x] = (3 * a[j] + a[o] + (leftHalf ? 1 : 2)) >> 2;
    } else {
      const int nearSum = 3 * a[j] + b[j];
      const int farSum = 3 * a[o] + b[o];
      values[x] = (3 * nearSum + farSum + (leftHalf ? 8 : 7)) >> 4;
    }
  }
}

void CoefficientPixels::row(size_t y, unsigned char* out, size_t pixelBytes) {
  for (int c = 0; c < 3; ++c) upsampleRow(c, y);
  const int* luma = upsampledRow[0].data();
  const int* blue = upsampledRow[1].data();
  const int* red = upsampledRow[2].data();
  for (size_t x = 0; x < pictureWidth; ++x) {
    unsigned char* rgb = out + x * pixelBytes;
    toRGB(luma[x], blue[x] - 128, red[x] - 128, rgb);
    if (pixelBytes == 4) rgb[3] = 0xff;
  }
}
