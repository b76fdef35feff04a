// The upsampling and the colour conversion below follow the algorithms of the
// Independent JPEG Group's software (jdsample.c, jdcolor.c; copyright (C)
// 1991-1998 Thomas G. Lane, and Guido Vollbeding) as libjpeg-turbo (copyright
// (C) the libjpeg-turbo Project contributors) has them, so that the pixels
// come out the same. This software is based in part on the work of the
// Independent JPEG Group. See LICENSE.
#include "image/coefficient_pixels.h"

#include <cstdint>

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
    ranges[c].clear();
  }
}

void CoefficientPixels::CachedRow::hold(size_t row, size_t blocks) {
  blockRow = row;
  samples.resize(blocks * DCTSIZE2);
  done.assign(blocks, 0);
  low.resize(blocks);
  high.resize(blocks);
  rowHigh.resize(blocks * DCTSIZE);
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

void CoefficientPixels::measure(int component, CachedRow& row, size_t blockColumn) {
  transform(component, row, blockColumn);
  if (row.done[blockColumn] == 2) return;
  const unsigned char* samples = &row.samples[blockColumn * DCTSIZE2];
  unsigned char low = 255, high = 0;
  for (int r = 0; r < DCTSIZE; ++r) {
    unsigned char rowHigh = 0;
    for (int c = 0; c < DCTSIZE; ++c) {
      const unsigned char v = samples[r * DCTSIZE + c];
      if (v > rowHigh) rowHigh = v;
      if (v < low) low = v;
    }
    row.rowHigh[blockColumn * DCTSIZE + static_cast<size_t>(r)] = rowHigh;
    if (rowHigh > high) high = rowHigh;
  }
  row.low[blockColumn] = low;
  row.high[blockColumn] = high;
  row.done[blockColumn] = 2;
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
  rgb[0] = static_cast<unsigned char>(clampSample(luma + ((CR_RED * cr + ONE_HALF) >> 16)));
  rgb[1] = static_cast<unsigned char>(
      clampSample(luma + ((-CB_GREEN * cb + ONE_HALF - CR_GREEN * cr) >> 16)));
  rgb[2] = static_cast<unsigned char>(clampSample(luma + ((CB_BLUE * cb + ONE_HALF) >> 16)));
}

// A block's sample range (blockSampleRange), computed once.
void CoefficientPixels::blockRange(int component, size_t blockRow, size_t blockColumn, int* low,
                                   int* high) {
  const Component& k = components[component];
  std::vector<int32_t>& known = ranges[component];
  if (known.empty()) known.assign(k.widthInBlocks * k.heightInBlocks, -1);
  int32_t& range = known[blockRow * k.widthInBlocks + blockColumn];
  if (range < 0) {
    computeBlockRange(component, blockRow, blockColumn, low, high);
    range = *low | *high << 8;
  }
  *low = range & 0xff;
  *high = range >> 8;
}

void CoefficientPixels::computeBlockRange(int component, size_t blockRow, size_t blockColumn,
                                          int* low, int* high) {
  JBLOCKARRAY rows = (*cinfo->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(cinfo),
                                                       coefficients[component],
                                                       static_cast<JDIMENSION>(blockRow), 1, FALSE);
  blockSampleRange(rows[0][blockColumn], components[component].quant, low, high);
}

namespace {

// The colour bounds of one place from its components' sample ranges: red and
// blue grow with luma and with Cr and Cb; green grows with luma and falls
// with both.
void colourBounds(const int lows[3], const int highs[3], unsigned char high[3]) {
  const int luma = highs[0];
  const int cbHigh = highs[1] - 128, crHigh = highs[2] - 128;
  const int cbLow = lows[1] - 128, crLow = lows[2] - 128;
  high[0] = static_cast<unsigned char>(clampSample(luma + ((CR_RED * crHigh + ONE_HALF) >> 16)));
  high[1] = static_cast<unsigned char>(
      clampSample(luma + ((-CB_GREEN * cbLow + ONE_HALF - CR_GREEN * crLow) >> 16)));
  high[2] = static_cast<unsigned char>(clampSample(luma + ((CB_BLUE * cbHigh + ONE_HALF) >> 16)));
}

}  // namespace

void CoefficientPixels::Component::sourceColumns(size_t x0, size_t x1, size_t* first,
                                                 size_t* last) const {
  *first = x0 / hRatio;
  *last = (x1 - 1) / hRatio;
  if (smooth && hRatio == 2) {
    if (*first > 0) --*first;
    if (*last + 1 < width) ++*last;
  }
}

void CoefficientPixels::spanBounds(size_t y0, size_t y1, std::vector<unsigned char>* high) {
  const size_t width = cinfo->image_width;
  const size_t spans = (width + DCTSIZE - 1) / DCTSIZE;
  high->resize(spans * 3);
  for (int component = 0; component < 3; ++component) {
    const Component& k = components[component];
    // The component's rows these picture rows are computed from, with the
    // smooth upsampler's neighbour rows.
    size_t firstRow = y0 / k.vRatio, lastRow = (y1 - 1) / k.vRatio;
    if (k.smooth && k.vRatio == 2) {
      if (firstRow > 0) --firstRow;
      if (lastRow + 1 < k.height) ++lastRow;
    }
    std::vector<unsigned char>& low = columnLow[component];
    std::vector<unsigned char>& top = columnHigh[component];
    low.assign(k.widthInBlocks, 255);
    top.assign(k.widthInBlocks, 0);
    for (size_t r = firstRow / DCTSIZE; r <= lastRow / DCTSIZE; ++r) {
      for (size_t c = 0; c < k.widthInBlocks; ++c) {
        int blockLow = 0, blockHigh = 0;
        blockRange(component, r, c, &blockLow, &blockHigh);
        if (blockLow < low[c]) low[c] = static_cast<unsigned char>(blockLow);
        if (blockHigh > top[c]) top[c] = static_cast<unsigned char>(blockHigh);
      }
    }
  }
  for (size_t j = 0; j < spans; ++j) {
    const size_t x0 = j * DCTSIZE, x1 = x0 + DCTSIZE < width ? x0 + DCTSIZE : width;
    int lows[3], highs[3];
    for (int component = 0; component < 3; ++component) {
      size_t firstColumn = 0, lastColumn = 0;
      components[component].sourceColumns(x0, x1, &firstColumn, &lastColumn);
      int l = 255, h = 0;
      for (size_t c = firstColumn / DCTSIZE; c <= lastColumn / DCTSIZE; ++c) {
        if (columnLow[component][c] < l) l = columnLow[component][c];
        if (columnHigh[component][c] > h) h = columnHigh[component][c];
      }
      lows[component] = l;
      highs[component] = h;
    }
    colourBounds(lows, highs, high->data() + j * 3);
  }
}

void CoefficientPixels::exactSpanBounds(size_t y, size_t k, unsigned char high[3]) {
  const size_t width = cinfo->image_width;
  const size_t x0 = k * DCTSIZE, x1 = x0 + DCTSIZE < width ? x0 + DCTSIZE : width;
  int lows[3], highs[3];
  {
    // Luma has the picture's own sampling: the span is one block's row.
    CachedRow& row = cachedRow(0, y / DCTSIZE);
    measure(0, row, k);
    lows[0] = 0;
    highs[0] = row.rowHigh[k * DCTSIZE + y % DCTSIZE];
  }
  for (int component = 1; component < 3; ++component) {
    const Component& c = components[component];
    size_t firstRow = y / c.vRatio, lastRow = firstRow;
    if (c.smooth && c.vRatio == 2) {
      if (y % 2 == 0 && firstRow > 0) --firstRow;
      if (y % 2 == 1 && lastRow + 1 < c.height) ++lastRow;
    }
    size_t firstColumn = 0, lastColumn = 0;
    c.sourceColumns(x0, x1, &firstColumn, &lastColumn);
    int l = 255, h = 0;
    for (size_t r = firstRow / DCTSIZE; r <= lastRow / DCTSIZE; ++r) {
      CachedRow& row = cachedRow(component, r);
      for (size_t b = firstColumn / DCTSIZE; b <= lastColumn / DCTSIZE; ++b) {
        measure(component, row, b);
        if (row.low[b] < l) l = row.low[b];
        if (row.high[b] > h) h = row.high[b];
      }
    }
    lows[component] = l;
    highs[component] = h;
  }
  colourBounds(lows, highs, high);
}
