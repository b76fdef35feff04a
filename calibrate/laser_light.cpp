/*
 * Splits the light in rows of a laser image into the laser's own and the ambient part, working in
 * luma. For a frame, frameStripeRows finds each row's stripe column and sums laser and color lumas
 * around it, and ambientShare turns the sums into one share. laserLight then takes that share of
 * the color luma off the pixels near a column, so the share must be known before it runs.
 * addAmbientLumas and laserLightOfLumas do the same steps on lumas that pixelLumas computed
 * beforehand, adding in the same order to give equal doubles.
 */
#include "calibrate/laser_light.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "profile/laser_column.h"
#include "profile/stripe.h"

namespace {

// The luma of a pixel of red, green, blue bytes.
double pixelLuma(const unsigned char* rgb) {
  return 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
}

// Pixels first .. last - 1 of a row: those within `reach` of `column`.
void around(size_t column, size_t reach, size_t width, size_t* first, size_t* last) {
  *first = column > reach ? column - reach : 0;
  *last = std::min(width, column + reach + 1);
}

// The luma's three products, each byte's: 0.299 r, 0.587 g and 0.114 b.
struct LumaTables {
  double red[256], green[256], blue[256];
  LumaTables() {
    for (int v = 0; v < 256; ++v) {
      red[v] = 0.299 * v;
      green[v] = 0.587 * v;
      blue[v] = 0.114 * v;
    }
  }
};
// Filled during static initialisation, so pixelLumas must not be called from another file's static
// initialiser, which may run first.
const LumaTables kLuma;

// The lumas of pixels first .. count - 1 from the tables.
void tabledLumas(const unsigned char* pixels, size_t stride, size_t first, size_t count,
                 double* luma) {
  for (size_t x = first; x < count; ++x) {
    const unsigned char* rgb = pixels + stride * x;
    // Added red, green, blue from left to right as in pixelLuma; another grouping could round the
    // last bit differently.
    luma[x] = kLuma.red[rgb[0]] + kLuma.green[rgb[1]] + kLuma.blue[rgb[2]];
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four pixels of four bytes at a time in AVX2: each channel's bytes as
// doubles times the luma's factor, added red, green, blue, left to right;
// the tables hold the same products, so the same doubles. Returns how many
// pixels it took (a multiple of four).
__attribute__((target("avx2"))) size_t fourByteLumasAvx2(const unsigned char* pixels, size_t count,
                                                         double* luma) {
  const __m256d red = _mm256_set1_pd(0.299), green = _mm256_set1_pd(0.587),
                blue = _mm256_set1_pd(0.114);
  const __m128i low = _mm_set1_epi32(0xff);
  size_t x = 0;
  // Each load reads 16 bytes, so the bound keeps it inside the row: of 10 pixels this takes 8 and
  // leaves 2 to the tables.
  for (; x + 4 <= count; x += 4) {
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 4 * x));
    // In a little-endian word red is the lowest byte, green and blue the next two; the mask drops
    // the rest, so the fourth byte never counts.
    const __m256d r = _mm256_cvtepi32_pd(_mm_and_si128(words, low));
    const __m256d g = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(words, 8), low));
    const __m256d b = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(words, 16), low));
    const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(r, red), _mm256_mul_pd(g, green)),
                                      _mm256_mul_pd(b, blue));
    _mm256_storeu_pd(luma + x, sum);
  }
  return x;
}

bool hasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
const bool kAvx2 = hasAvx2();
#endif

}  // namespace

void pixelLumas(const unsigned char* pixels, size_t stride, size_t count, double* luma) {
  size_t done = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  // The vector path reads pixels four bytes apart only; with any other stride done stays 0 and the
  // tables take the whole row.
  if (stride == 4 && kAvx2) done = fourByteLumasAvx2(pixels, count, luma);
#endif
  tabledLumas(pixels, stride, done, count, luma);
}

void addAmbientLumas(const double* laserLuma, const double* colorLuma, size_t width, int column,
                     AmbientSums* sums) {
  if (column < 0) return;
  const size_t c = static_cast<size_t>(column), clear = LIGHT_CLEAR_PIXELS;
  size_t first = 0, last = 0;
  around(c, LIGHT_REACH_PIXELS, width, &first, &last);
  // The pixels before the clear gap, then those after it, in row order.
  double laserColor = sums->laserColor, colorColor = sums->colorColor;
  // Column 100 in a row of 640 gives first 52, last 149, gapFirst 89 and gapLast 112, so pixels 52
  // to 88 and 112 to 148 are summed, the same as addAmbientRow's test picks. Nearer the left edge
  // than the gap, gapFirst is 0 and the first loop is empty.
  const size_t gapFirst = c >= clear ? c - clear + 1 : 0, gapLast = std::min(last, c + clear);
  for (size_t x = first; x < std::min(gapFirst, last); ++x) {
    laserColor += laserLuma[x] * colorLuma[x];
    colorColor += colorLuma[x] * colorLuma[x];
  }
  for (size_t x = std::max(first, gapLast); x < last; ++x) {
    laserColor += laserLuma[x] * colorLuma[x];
    colorColor += colorLuma[x] * colorLuma[x];
  }
  sums->laserColor = laserColor;
  sums->colorColor = colorColor;
}

void laserLightOfLumas(const double* laserLuma, const double* colorLuma, size_t width, int column,
                       double share, std::vector<double>* levels) {
  levels->resize(width);
  if (column < 0) return;
  size_t first = 0, last = 0;
  around(static_cast<size_t>(column), STRIPE_WINDOW + STRIPE_FLANK, width, &first, &last);
  for (size_t x = first; x < last; ++x) {
    (*levels)[x] = colorLuma ? laserLuma[x] - share * colorLuma[x] : laserLuma[x];
  }
}

void addAmbientRow(const unsigned char* laserRow, const unsigned char* colorRow, size_t width,
                   int column, AmbientSums* sums) {
  if (column < 0) return;
  const size_t c = static_cast<size_t>(column);
  size_t first = 0, last = 0;
  around(c, LIGHT_REACH_PIXELS, width, &first, &last);
  for (size_t x = first; x < last; ++x) {
    // The smaller is taken from the larger because size_t would wrap below zero.
    const size_t away = x > c ? x - c : c - x;
    if (away < static_cast<size_t>(LIGHT_CLEAR_PIXELS)) continue;
    const double laser = pixelLuma(laserRow + 3 * x), color = pixelLuma(colorRow + 3 * x);
    sums->laserColor += laser * color;
    sums->colorColor += color * color;
  }
}

double ambientShare(const AmbientSums& sums) {
  // Written as a negation so that a NaN sum also gives 0, as do sums to which no row was added.
  if (!(sums.colorColor > 0)) return 0;
  // Minimises the squared error of laser = share x color: laser lumas 30 and 60 over color lumas
  // 100 and 200 give 15000 / 50000 = 0.3.
  return std::min(1.0, std::max(0.0, sums.laserColor / sums.colorColor));
}

void laserLight(const unsigned char* laserRow, const unsigned char* colorRow, size_t width,
                int column, double share, std::vector<double>* levels) {
  levels->resize(width);
  if (column < 0) return;
  size_t first = 0, last = 0;
  around(static_cast<size_t>(column), STRIPE_WINDOW + STRIPE_FLANK, width, &first, &last);
  for (size_t x = first; x < last; ++x) {
    // The level is not clamped: laser 20 over color 100 at share 0.3 gives -10.
    const double laser = pixelLuma(laserRow + 3 * x);
    (*levels)[x] = colorRow ? laser - share * pixelLuma(colorRow + 3 * x) : laser;
  }
}

FrameStripeRows frameStripeRows(const Image& laser, const Image* color, int pointSkip, int firstRow,
                                int lastRow) {
  const size_t width = static_cast<size_t>(laser.getWidth());
  // Rounds down so that the last examined row exists: 480 rows at a skip of 7 give 68, the last at
  // 469.
  const int rowCount = laser.getHeight() / pointSkip;
  std::vector<unsigned char> pixels(width * LASER_PIXEL_BYTES, 0);
  FrameStripeRows frame;
  frame.rows.resize(static_cast<size_t>(rowCount));
  AmbientSums sums;
  for (int r = std::max(firstRow, 0); r < std::min(lastRow, rowCount); ++r) {
    const unsigned char* row = laser.getRow(r * pointSkip);
    // Only three bytes are copied per pixel; whatever follows them keeps the zero it was created
    // with.
    for (size_t x = 0; x < width; ++x) std::memcpy(&pixels[x * LASER_PIXEL_BYTES], row + 3 * x, 3);
    const int column = laserColumn(pixels.data(), width);
    frame.rows[static_cast<size_t>(r)] = findStripe(pixels.data(), width, column);
    if (color) addAmbientRow(row, color->getRow(r * pointSkip), width, column, &sums);
  }
  frame.share = color ? ambientShare(sums) : 0;
  return frame;
}
