// The inverse DCT, the upsampling and the colour conversion below follow the
// algorithms of the Independent JPEG Group's software (jidctint.c, jdsample.c,
// jdcolor.c, jdmaster.c; copyright (C) 1991-1998 Thomas G. Lane, and
// Guido Vollbeding) as libjpeg-turbo (copyright (C) the libjpeg-turbo Project
// contributors) has them, so that the pixels come out the same. This software
// is based in part on the work of the Independent JPEG Group. See LICENSE.
#include "image/coefficient_pixels.h"

#include <cstdint>

namespace {

// The accurate integer inverse DCT's fixed-point constants: FIX(x) = x * 2^13
// rounded, with 2 more bits kept between the two passes.
constexpr int CONST_BITS = 13;
constexpr int PASS1_BITS = 2;
constexpr int64_t FIX_0_298631336 = 2446;
constexpr int64_t FIX_0_390180644 = 3196;
constexpr int64_t FIX_0_541196100 = 4433;
constexpr int64_t FIX_0_765366865 = 6270;
constexpr int64_t FIX_0_899976223 = 7373;
constexpr int64_t FIX_1_175875602 = 9633;
constexpr int64_t FIX_1_501321110 = 12299;
constexpr int64_t FIX_1_847759065 = 15137;
constexpr int64_t FIX_1_961570560 = 16069;
constexpr int64_t FIX_2_053119869 = 16819;
constexpr int64_t FIX_2_562915447 = 20995;
constexpr int64_t FIX_3_072711026 = 25172;

// The low 32 bits of v as a signed number: what the library's C code keeps of
// a 64-bit intermediate result when it stores it into an int. Written out, so
// that it does not depend on how the compiler converts an out-of-range value.
int32_t low32(int64_t v) {
  const uint32_t bits = static_cast<uint32_t>(static_cast<uint64_t>(v));
  if (bits <= static_cast<uint32_t>(INT32_MAX)) return static_cast<int32_t>(bits);
  return static_cast<int32_t>(bits - 2147483648u) - INT32_MAX - 1;
}

// x / 2^n rounded to nearest (halves up). The values stay far inside 64 bits
// (coefficients of 16 bits times quantisers of 16 bits, then a few sums and
// products with 15-bit constants); the shift of a negative number is the
// arithmetic shift, as for the library.
int64_t descale(int64_t x, int n) { return (x + (int64_t{1} << (n - 1))) >> n; }

// The library's table after the inverse DCT, indexed by the low 10 bits of
// the result: a sample of -128 .. 127 (plus the wrap-around of larger values
// in 10 bits) becomes 0 .. 255, clamped.
unsigned char rangeLimit(int64_t v) {
  const unsigned index = static_cast<unsigned>(static_cast<uint64_t>(v) & 1023u);
  if (index < 128) return static_cast<unsigned char>(index + 128);
  if (index < 512) return 255;
  if (index < 896) return 0;
  return static_cast<unsigned char>(index - 896);
}

// One 8-point pass of the accurate integer inverse DCT (its even and odd
// parts) over in[0..7], the inputs of one column or one row: out[k] is
// output k before its descale.
void transform8(const int64_t in[DCTSIZE], int64_t out[DCTSIZE]) {
  // Even part.
  int64_t z2 = in[2];
  int64_t z3 = in[6];
  int64_t z1 = (z2 + z3) * FIX_0_541196100;
  int64_t tmp2 = z1 + z3 * -FIX_1_847759065;
  int64_t tmp3 = z1 + z2 * FIX_0_765366865;
  int64_t tmp0 = (in[0] + in[4]) * (int64_t{1} << CONST_BITS);
  int64_t tmp1 = (in[0] - in[4]) * (int64_t{1} << CONST_BITS);
  const int64_t tmp10 = tmp0 + tmp3;
  const int64_t tmp13 = tmp0 - tmp3;
  const int64_t tmp11 = tmp1 + tmp2;
  const int64_t tmp12 = tmp1 - tmp2;
  // Odd part.
  tmp0 = in[7];
  tmp1 = in[5];
  tmp2 = in[3];
  tmp3 = in[1];
  z1 = tmp0 + tmp3;
  z2 = tmp1 + tmp2;
  z3 = tmp0 + tmp2;
  int64_t z4 = tmp1 + tmp3;
  const int64_t z5 = (z3 + z4) * FIX_1_175875602;
  tmp0 = tmp0 * FIX_0_298631336;
  tmp1 = tmp1 * FIX_2_053119869;
  tmp2 = tmp2 * FIX_3_072711026;
  tmp3 = tmp3 * FIX_1_501321110;
  z1 = z1 * -FIX_0_899976223;
  z2 = z2 * -FIX_2_562915447;
  z3 = z3 * -FIX_1_961570560;
  z4 = z4 * -FIX_0_390180644;
  z3 += z5;
  z4 += z5;
  tmp0 += z1 + z3;
  tmp1 += z2 + z4;
  tmp2 += z2 + z3;
  tmp3 += z1 + z4;
  out[0] = tmp10 + tmp3;
  out[7] = tmp10 - tmp3;
  out[1] = tmp11 + tmp2;
  out[6] = tmp11 - tmp2;
  out[2] = tmp12 + tmp1;
  out[5] = tmp12 - tmp1;
  out[3] = tmp13 + tmp0;
  out[4] = tmp13 - tmp0;
}

// The inverse DCT of one block, dequantisation included (a coefficient of
// 16 bits times the quantiser, which the library holds as a 16-bit signed
// number), into 64 samples row by row. Columns first, then rows, each with
// the library's shortcut for all-zero AC terms (which gives the same values as
// the full computation).
void inverseDCT(const JCOEF* in, const int16_t* quant, unsigned char* out) {
  int32_t workspace[DCTSIZE2];
  int64_t values[DCTSIZE], sums[DCTSIZE];
  for (int column = 0; column < DCTSIZE; ++column) {
    const JCOEF* c = in + column;
    const int16_t* q = quant + column;
    int32_t* w = workspace + column;
    for (int row = 0; row < DCTSIZE; ++row) {
      values[row] =
          static_cast<int64_t>(c[DCTSIZE * row]) * static_cast<int64_t>(q[DCTSIZE * row]);
    }
    if (c[DCTSIZE * 1] == 0 && c[DCTSIZE * 2] == 0 && c[DCTSIZE * 3] == 0 &&
        c[DCTSIZE * 4] == 0 && c[DCTSIZE * 5] == 0 && c[DCTSIZE * 6] == 0 &&
        c[DCTSIZE * 7] == 0) {
      const int32_t dc = low32(values[0] * (int64_t{1} << PASS1_BITS));
      for (int row = 0; row < DCTSIZE; ++row) w[DCTSIZE * row] = dc;
      continue;
    }
    transform8(values, sums);
    for (int row = 0; row < DCTSIZE; ++row)
      w[DCTSIZE * row] = low32(descale(sums[row], CONST_BITS - PASS1_BITS));
  }

  for (int row = 0; row < DCTSIZE; ++row) {
    const int32_t* w = workspace + DCTSIZE * row;
    unsigned char* o = out + DCTSIZE * row;
    if (w[1] == 0 && w[2] == 0 && w[3] == 0 && w[4] == 0 && w[5] == 0 && w[6] == 0 &&
        w[7] == 0) {
      const unsigned char value = rangeLimit(descale(w[0], PASS1_BITS + 3));
      for (int column = 0; column < DCTSIZE; ++column) o[column] = value;
      continue;
    }
    for (int column = 0; column < DCTSIZE; ++column) values[column] = w[column];
    transform8(values, sums);
    for (int column = 0; column < DCTSIZE; ++column)
      o[column] = rangeLimit(descale(sums[column], CONST_BITS + PASS1_BITS + 3));
  }
}

// 0 .. 255 from a colour sum.
int clampSample(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// The range of the samples a block's inverse DCT can give. The transform
// scales the DC coefficient by 1/8 and each AC one by at most 1/4; the
// library's fixed-point steps add a few units of rounding at most, covered by
// the margin. Where the range reaches beyond what the range-limit table maps
// monotonically (a damaged file's large coefficients wrap around), it is
// 0 .. 255. Each AC term is counted up to 2^24, far beyond what gives 0 ..
// 255 already, so that the sum stays in 32 bits and the loop vectorises.
void coefficientRange(const JCOEF* c, const int16_t* q, int* low, int* high) {
  constexpr uint32_t TERM_CAP = uint32_t{1} << 24;
  // All 64 terms, then the DC one taken off again: a loop of a whole number
  // of vector steps.
  uint32_t terms[DCTSIZE2];
  for (int k = 0; k < DCTSIZE2; ++k) {
    const int32_t term = static_cast<int32_t>(c[k]) * static_cast<int32_t>(q[k]);
    const uint32_t magnitude = static_cast<uint32_t>(term < 0 ? -term : term);
    terms[k] = magnitude < TERM_CAP ? magnitude : TERM_CAP;
  }
  uint32_t ac = 0;
  for (int k = 0; k < DCTSIZE2; ++k) ac += terms[k];
  ac -= terms[0];
  const int64_t dc = static_cast<int64_t>(c[0]) * q[0];
  if (ac == 0) {
    // The inverse DCT's own steps for a block of one flat value.
    *low = *high = rangeLimit(descale(low32(dc * (int64_t{1} << PASS1_BITS)), PASS1_BITS + 3));
    return;
  }
  const int64_t margin = 4 + ac / 256;
  const int64_t floorDC = dc >= 0 ? dc / 8 : -((-dc + 7) / 8);
  const int64_t lowest = floorDC - (ac + 3) / 4 - margin;
  const int64_t highest = floorDC + 1 + (ac + 3) / 4 + margin;
  if (lowest < -512 || highest > 511) {
    *low = 0;
    *high = 255;
    return;
  }
  *low = clampSample(static_cast<int>(lowest) + 128);
  *high = clampSample(static_cast<int>(highest) + 128);
}

// The YCbCr to RGB conversion's fixed-point factors, FIX(x) = x * 2^16
// rounded, and its rounding half.
constexpr int32_t CR_RED = 91881;     // 1.40200
constexpr int32_t CB_BLUE = 116130;   // 1.77200
constexpr int32_t CR_GREEN = 46802;   // 0.71414
constexpr int32_t CB_GREEN = 22554;   // 0.34414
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

CoefficientPixels::CachedRow& CoefficientPixels::cachedRow(int component, size_t blockRow) {
  CachedRow* slots = rows[component];
  size_t slot = lastRow[component];
  if (slots[slot].blockRow != blockRow) {
    slot = 1 - slot;
    if (slots[slot].blockRow != blockRow) {
      CachedRow& row = slots[slot];
      const size_t blocks = components[component].widthInBlocks;
      row.blockRow = blockRow;
      row.samples.resize(blocks * DCTSIZE2);
      row.done.assign(blocks, 0);
      row.low.resize(blocks);
      row.high.resize(blocks);
      row.rowHigh.resize(blocks * DCTSIZE);
    }
    lastRow[component] = slot;
  }
  return slots[slot];
}

size_t CoefficientPixels::transformed(int component, CachedRow& row, size_t blockColumn) {
  if (!row.done[blockColumn]) {
    JBLOCKARRAY blocks = (*cinfo->mem->access_virt_barray)(
        reinterpret_cast<j_common_ptr>(cinfo), coefficients[component],
        static_cast<JDIMENSION>(row.blockRow), 1, FALSE);
    unsigned char* samples = &row.samples[blockColumn * DCTSIZE2];
    inverseDCT(blocks[0][blockColumn], components[component].quant, samples);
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
    row.done[blockColumn] = 1;
  }
  return blockColumn;
}

// Sample (row, column) of a component as the inverse DCT writes it, row and
// column within its blocks.
int CoefficientPixels::sample(int component, size_t row, size_t column) {
  CachedRow& cached = cachedRow(component, row / DCTSIZE);
  const size_t block = transformed(component, cached, column / DCTSIZE);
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

// A block's sample range (coefficientRange), computed once.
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
  JBLOCKARRAY rows = (*cinfo->mem->access_virt_barray)(
      reinterpret_cast<j_common_ptr>(cinfo), coefficients[component],
      static_cast<JDIMENSION>(blockRow), 1, FALSE);
  coefficientRange(rows[0][blockColumn], components[component].quant, low, high);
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
      const Component& k = components[component];
      size_t firstColumn = x0 / k.hRatio, lastColumn = (x1 - 1) / k.hRatio;
      if (k.smooth && k.hRatio == 2) {
        if (firstColumn > 0) --firstColumn;
        if (lastColumn + 1 < k.width) ++lastColumn;
      }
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
    const size_t block = transformed(0, row, k);
    lows[0] = 0;
    highs[0] = row.rowHigh[block * DCTSIZE + y % DCTSIZE];
  }
  for (int component = 1; component < 3; ++component) {
    const Component& c = components[component];
    size_t firstRow = y / c.vRatio, lastRow = firstRow;
    if (c.smooth && c.vRatio == 2) {
      if (y % 2 == 0 && firstRow > 0) --firstRow;
      if (y % 2 == 1 && lastRow + 1 < c.height) ++lastRow;
    }
    size_t firstColumn = x0 / c.hRatio, lastColumn = (x1 - 1) / c.hRatio;
    if (c.smooth && c.hRatio == 2) {
      if (firstColumn > 0) --firstColumn;
      if (lastColumn + 1 < c.width) ++lastColumn;
    }
    int l = 255, h = 0;
    for (size_t r = firstRow / DCTSIZE; r <= lastRow / DCTSIZE; ++r) {
      CachedRow& row = cachedRow(component, r);
      for (size_t b = firstColumn / DCTSIZE; b <= lastColumn / DCTSIZE; ++b) {
        const size_t block = transformed(component, row, b);
        if (row.low[block] < l) l = row.low[block];
        if (row.high[block] > h) h = row.high[block];
      }
    }
    lows[component] = l;
    highs[component] = h;
  }
  colourBounds(lows, highs, high);
}
