// The inverse DCT and the range limiting follow the algorithms of the
// Independent JPEG Group's software (jidctint.c, jdmaster.c; copyright (C)
// 1991-1998 Thomas G. Lane, and Guido Vollbeding) as libjpeg-turbo (copyright
// (C) the libjpeg-turbo Project contributors) has them, so that the samples
// come out the same. This software is based in part on the work of the
// Independent JPEG Group. See LICENSE.
#include "image/block_idct.h"

#if defined(__arm__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

#include <type_traits>
#include <vector>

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

// x / 2^n rounded to nearest (halves up), in the steps' own integers. The
// values stay far inside 64 bits (coefficients of 16 bits times quantisers
// of 16 bits, then a few sums and products with 15-bit constants), and inside
// 32 bits where the 32-bit steps are taken; the shift of a negative number is
// the arithmetic shift, as for the library.
template <typename T>
inline __attribute__((always_inline)) T descale(T x, int n) {
  return (x + (T{1} << (n - 1))) >> n;
}

// The library's table after the inverse DCT, indexed by the low 10 bits i of
// the result: a sample of -128 .. 127 (plus the wrap-around of larger values
// in 10 bits) becomes 0 .. 255, clamped: i + 128 below 128, 255 below 512, 0
// below 896 and i - 896 above. Without branches, so that the vector copies
// can use it.
template <typename T>
inline __attribute__((always_inline)) unsigned char rangeLimit(T v) {
  const int32_t i = static_cast<int32_t>(static_cast<std::make_unsigned_t<T>>(v) & 1023u);
  const int32_t r = i < 128 ? i + 128 : (i < 512 ? 255 : (i < 896 ? 0 : i - 896));
  return static_cast<unsigned char>(r);
}

// One 8-point pass of the accurate integer inverse DCT (its even and odd
// parts) over in[0..7], the inputs of one column or one row: out[k] is
// output k before its descale.
template <typename T>
void transform8(const T in[DCTSIZE], T out[DCTSIZE]) {
  // Even part.
  T z2 = in[2];
  T z3 = in[6];
  T z1 = (z2 + z3) * static_cast<T>(FIX_0_541196100);
  T tmp2 = z1 + z3 * -static_cast<T>(FIX_1_847759065);
  T tmp3 = z1 + z2 * static_cast<T>(FIX_0_765366865);
  T tmp0 = (in[0] + in[4]) * (T{1} << CONST_BITS);
  T tmp1 = (in[0] - in[4]) * (T{1} << CONST_BITS);
  const T tmp10 = tmp0 + tmp3;
  const T tmp13 = tmp0 - tmp3;
  const T tmp11 = tmp1 + tmp2;
  const T tmp12 = tmp1 - tmp2;
  // Odd part.
  tmp0 = in[7];
  tmp1 = in[5];
  tmp2 = in[3];
  tmp3 = in[1];
  z1 = tmp0 + tmp3;
  z2 = tmp1 + tmp2;
  z3 = tmp0 + tmp2;
  T z4 = tmp1 + tmp3;
  const T z5 = (z3 + z4) * static_cast<T>(FIX_1_175875602);
  tmp0 = tmp0 * static_cast<T>(FIX_0_298631336);
  tmp1 = tmp1 * static_cast<T>(FIX_2_053119869);
  tmp2 = tmp2 * static_cast<T>(FIX_3_072711026);
  tmp3 = tmp3 * static_cast<T>(FIX_1_501321110);
  z1 = z1 * -static_cast<T>(FIX_0_899976223);
  z2 = z2 * -static_cast<T>(FIX_2_562915447);
  z3 = z3 * -static_cast<T>(FIX_1_961570560);
  z4 = z4 * -static_cast<T>(FIX_0_390180644);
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

// The same steps are exact in 32-bit integers while every input of a pass
// is at most FAST_INPUT in magnitude: the largest sum of a pass is then below
// 178219 * FAST_INPUT + 2^17 < 2^31, so no step wraps and the results are the
// 64-bit ones.
constexpr int32_t FAST_INPUT = 8191;

// The largest magnitude among 64 values (each above INT32_MIN).
inline __attribute__((always_inline)) int32_t largestMagnitude(const int32_t* v) {
  int32_t largest = 0;
  for (int k = 0; k < DCTSIZE2; ++k) {
    const int32_t m = v[k] < 0 ? -v[k] : v[k];
    largest = m > largest ? m : largest;
  }
  return largest;
}

// The inverse DCT of one block, dequantisation included (a coefficient of
// 16 bits times the quantiser, which the library holds as a 16-bit signed
// number), into 64 samples row by row, in steps of integers T. Columns
// first, then rows, each with the library's shortcut for all-zero AC terms
// (which gives the same values as the full computation and skips most of the
// work in the smooth parts of a picture); the first pass's results are cut to
// 32 bits, as the library stores them in ints. In 32-bit steps: false, with
// nothing written, for a block whose values could wrap a step.
template <typename T>
bool shortcutInverseDCT(const JCOEF* in, const int16_t* quant, unsigned char* out) {
  constexpr bool guarded = std::is_same_v<T, int32_t>;
  T values[DCTSIZE2];
  for (int k = 0; k < DCTSIZE2; ++k) values[k] = static_cast<T>(in[k]) * static_cast<T>(quant[k]);
  if constexpr (guarded) {
    if (largestMagnitude(values) > FAST_INPUT) return false;
  }
  int32_t workspace[DCTSIZE2];
  T lane[DCTSIZE], sums[DCTSIZE];
  for (int column = 0; column < DCTSIZE; ++column) {
    const T* v = values + column;
    int32_t* w = workspace + column;
    if (v[DCTSIZE * 1] == 0 && v[DCTSIZE * 2] == 0 && v[DCTSIZE * 3] == 0 && v[DCTSIZE * 4] == 0 &&
        v[DCTSIZE * 5] == 0 && v[DCTSIZE * 6] == 0 && v[DCTSIZE * 7] == 0) {
      const int32_t dc = low32(static_cast<int64_t>(v[0]) * (int64_t{1} << PASS1_BITS));
      for (int row = 0; row < DCTSIZE; ++row) w[DCTSIZE * row] = dc;
      continue;
    }
    for (int row = 0; row < DCTSIZE; ++row) lane[row] = v[DCTSIZE * row];
    transform8(lane, sums);
    for (int row = 0; row < DCTSIZE; ++row)
      w[DCTSIZE * row] = low32(descale(sums[row], CONST_BITS - PASS1_BITS));
  }
  if constexpr (guarded) {
    if (largestMagnitude(workspace) > FAST_INPUT) return false;
  }
  for (int row = 0; row < DCTSIZE; ++row) {
    const int32_t* w = workspace + DCTSIZE * row;
    unsigned char* o = out + DCTSIZE * row;
    if (w[1] == 0 && w[2] == 0 && w[3] == 0 && w[4] == 0 && w[5] == 0 && w[6] == 0 && w[7] == 0) {
      const unsigned char value = rangeLimit(descale(static_cast<T>(w[0]), PASS1_BITS + 3));
      for (int column = 0; column < DCTSIZE; ++column) o[column] = value;
      continue;
    }
    for (int column = 0; column < DCTSIZE; ++column) lane[column] = w[column];
    transform8(lane, sums);
    for (int column = 0; column < DCTSIZE; ++column)
      o[column] = rangeLimit(descale(sums[column], CONST_BITS + PASS1_BITS + 3));
  }
  return true;
}

// The exact copy: the library's C arithmetic in 64-bit steps.
void exactInverseDCT(const JCOEF* in, const int16_t* quant, unsigned char* out) {
  shortcutInverseDCT<int64_t>(in, quant, out);
}

// The plain copy: the same steps in 32-bit integers where none can wrap.
void plainInverseDCT(const JCOEF* in, const int16_t* quant, unsigned char* out) {
  if (!shortcutInverseDCT<int32_t>(in, quant, out)) exactInverseDCT(in, quant, out);
}

// Eight passes side by side, for vector units, without the shortcuts:
// in[k * 8 + lane] is input k of lane `lane`, out[k * 8 + lane] its output k
// descaled by `shift`. The steps are transform8's, written out lane by lane
// (through transform8 the compiler does not vectorise them).
inline __attribute__((always_inline)) void transformLanes(const int32_t* in, int32_t* out,
                                                          int shift) {
  const int32_t half = int32_t{1} << (shift - 1);
  for (int lane = 0; lane < DCTSIZE; ++lane) {
    const int32_t z2 = in[2 * DCTSIZE + lane], z3 = in[6 * DCTSIZE + lane];
    const int32_t z1 = (z2 + z3) * static_cast<int32_t>(FIX_0_541196100);
    const int32_t tmp2 = z1 + z3 * -static_cast<int32_t>(FIX_1_847759065);
    const int32_t tmp3 = z1 + z2 * static_cast<int32_t>(FIX_0_765366865);
    const int32_t i0 = in[lane], i4 = in[4 * DCTSIZE + lane];
    const int32_t tmp0 = (i0 + i4) * (int32_t{1} << CONST_BITS);
    const int32_t tmp1 = (i0 - i4) * (int32_t{1} << CONST_BITS);
    const int32_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    const int32_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    int32_t o0 = in[7 * DCTSIZE + lane], o1 = in[5 * DCTSIZE + lane];
    int32_t o2 = in[3 * DCTSIZE + lane], o3 = in[1 * DCTSIZE + lane];
    int32_t y1 = o0 + o3, y2 = o1 + o2, y3 = o0 + o2, y4 = o1 + o3;
    const int32_t z5 = (y3 + y4) * static_cast<int32_t>(FIX_1_175875602);
    o0 = o0 * static_cast<int32_t>(FIX_0_298631336);
    o1 = o1 * static_cast<int32_t>(FIX_2_053119869);
    o2 = o2 * static_cast<int32_t>(FIX_3_072711026);
    o3 = o3 * static_cast<int32_t>(FIX_1_501321110);
    y1 = y1 * -static_cast<int32_t>(FIX_0_899976223);
    y2 = y2 * -static_cast<int32_t>(FIX_2_562915447);
    y3 = y3 * -static_cast<int32_t>(FIX_1_961570560) + z5;
    y4 = y4 * -static_cast<int32_t>(FIX_0_390180644) + z5;
    o0 += y1 + y3;
    o1 += y2 + y4;
    o2 += y2 + y3;
    o3 += y1 + y4;
    out[0 * DCTSIZE + lane] = (tmp10 + o3 + half) >> shift;
    out[7 * DCTSIZE + lane] = (tmp10 - o3 + half) >> shift;
    out[1 * DCTSIZE + lane] = (tmp11 + o2 + half) >> shift;
    out[6 * DCTSIZE + lane] = (tmp11 - o2 + half) >> shift;
    out[2 * DCTSIZE + lane] = (tmp12 + o1 + half) >> shift;
    out[5 * DCTSIZE + lane] = (tmp12 - o1 + half) >> shift;
    out[3 * DCTSIZE + lane] = (tmp13 + o0 + half) >> shift;
    out[4 * DCTSIZE + lane] = (tmp13 - o0 + half) >> shift;
  }
}

// The 32-bit transform of a block, all eight columns then all eight rows side
// by side; false, with nothing written, for a block whose values could wrap a
// step.
inline __attribute__((always_inline)) bool laneInverseDCT(const JCOEF* in, const int16_t* quant,
                                                          unsigned char* out) {
  int32_t values[DCTSIZE2], columns[DCTSIZE2], rows[DCTSIZE2], samples[DCTSIZE2];
  for (int k = 0; k < DCTSIZE2; ++k) {
    values[k] = static_cast<int32_t>(in[k]) * static_cast<int32_t>(quant[k]);
  }
  if (largestMagnitude(values) > FAST_INPUT) return false;
  // Columns: lane c is column c, input k its row k.
  transformLanes(values, columns, CONST_BITS - PASS1_BITS);
  if (largestMagnitude(columns) > FAST_INPUT) return false;
  // Rows: lane r is row r, input k its column k.
  for (int r = 0; r < DCTSIZE; ++r) {
    for (int c = 0; c < DCTSIZE; ++c) rows[c * DCTSIZE + r] = columns[r * DCTSIZE + c];
  }
  transformLanes(rows, samples, CONST_BITS + PASS1_BITS + 3);
  for (int c = 0; c < DCTSIZE; ++c) {
    for (int r = 0; r < DCTSIZE; ++r) out[r * DCTSIZE + c] = rangeLimit(samples[c * DCTSIZE + r]);
  }
  return true;
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QUORVELLINTAX_AVX2_IDCT 1
__attribute__((target("avx2"))) void avx2InverseDCT(const JCOEF* in, const int16_t* quant,
                                                    unsigned char* out) {
  if (!laneInverseDCT(in, quant, out)) exactInverseDCT(in, quant, out);
}
#endif

#if defined(__arm__) && !defined(__ARM_NEON) && defined(__GNUC__) && !defined(__clang__)
#define QUORVELLINTAX_NEON_IDCT 1
#ifdef __ARM_FEATURE_FMA
#define QUORVELLINTAX_IDCT_NEON_FPU "fpu=neon-vfpv4"
#else
#define QUORVELLINTAX_IDCT_NEON_FPU "fpu=neon"
#endif
__attribute__((target(QUORVELLINTAX_IDCT_NEON_FPU))) void neonInverseDCT(const JCOEF* in,
                                                                         const int16_t* quant,
                                                                         unsigned char* out) {
  if (!laneInverseDCT(in, quant, out)) exactInverseDCT(in, quant, out);
}
#endif

using Transform = void (*)(const JCOEF*, const int16_t*, unsigned char*);

struct Kernel {
  const char* name;
  Transform transform;
};

// The copies this processor can run, the exact one first.
std::vector<Kernel> availableKernels() {
  std::vector<Kernel> kernels = {{"exact", exactInverseDCT}, {"plain", plainInverseDCT}};
#ifdef QUORVELLINTAX_AVX2_IDCT
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) kernels.push_back({"avx2", avx2InverseDCT});
#endif
#ifdef QUORVELLINTAX_NEON_IDCT
  if (getauxval(AT_HWCAP) & HWCAP_NEON) kernels.push_back({"neon", neonInverseDCT});
#endif
  return kernels;
}

const std::vector<Kernel>& kernels() {
  static const std::vector<Kernel> available = availableKernels();
  return available;
}

}  // namespace

void inverseDCT(const JCOEF* in, const int16_t* quant, unsigned char* out) {
  static const Transform fastest = kernels().back().transform;
  fastest(in, quant, out);
}

bool inverseDCTTakesFastSteps(const JCOEF* in, const int16_t* quant) {
  unsigned char samples[DCTSIZE2];
  return laneInverseDCT(in, quant, samples);
}

size_t inverseDCTKernelCount() { return kernels().size(); }

const char* inverseDCTKernelName(size_t kernel) { return kernels()[kernel].name; }

void inverseDCTWithKernel(size_t kernel, const JCOEF* in, const int16_t* quant,
                          unsigned char* out) {
  kernels()[kernel].transform(in, quant, out);
}
