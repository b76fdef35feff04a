#include "profile/laser_column.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__arm__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace {

// The brightness steps a channel byte makes: c / 255 in single precision.
struct ChannelTable {
  float value[256];
  ChannelTable() {
    for (int c = 0; c < 256; ++c) value[c] = static_cast<float>(c) / 255;
  }
};
const ChannelTable kChannel;

// Pixels per block: the search first finds each block's largest channel sum.
constexpr size_t kBlock = 32;
// Blocks whose maxima are held at once; a longer row goes in segments.
constexpr size_t kSegmentBlocks = 1024;

// Shifts of the red, green and blue bytes in a pixel read as one word.
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr unsigned kRed = 24, kGreen = 16, kBlue = 8;
#else
constexpr unsigned kRed = 0, kGreen = 8, kBlue = 16;
#endif

uint32_t channelSum(uint32_t pixel) {
  return ((pixel >> kRed) & 0xff) + ((pixel >> kGreen) & 0xff) + ((pixel >> kBlue) & 0xff);
}

// The largest channel sum of each block of kBlock pixels among `count` pixels
// (the last block may be shorter) into blockMax; returns the largest of all.
// Loops without branches, which the compiler turns into vector code. It is
// compiled once for every processor the program runs on and again for
// vector units that not all of them have (AVX2 on x86-64, NEON on 32-bit
// ARM, whose Debian baseline lacks it); the sums are integers, so every
// copy gives the same result.
inline __attribute__((always_inline)) uint32_t blockMaximaLoop(const unsigned char* pixels,
                                                               size_t count, uint32_t* blockMax) {
  uint32_t rowMax = 0;
  size_t b = 0;
  for (; (b + 1) * kBlock <= count; ++b) {
    uint32_t best = 0;
    for (size_t i = 0; i < kBlock; ++i) {
      uint32_t pixel;
      std::memcpy(&pixel, pixels + (b * kBlock + i) * LASER_PIXEL_BYTES, sizeof pixel);
      const uint32_t sum = channelSum(pixel);
      best = sum > best ? sum : best;
    }
    blockMax[b] = best;
    rowMax = best > rowMax ? best : rowMax;
  }
  if (b * kBlock < count) {
    uint32_t best = 0;
    for (size_t i = b * kBlock; i < count; ++i) {
      uint32_t pixel;
      std::memcpy(&pixel, pixels + i * LASER_PIXEL_BYTES, sizeof pixel);
      const uint32_t sum = channelSum(pixel);
      best = sum > best ? sum : best;
    }
    blockMax[b] = best;
    rowMax = best > rowMax ? best : rowMax;
  }
  return rowMax;
}

using BlockMaxima = uint32_t (*)(const unsigned char*, size_t, uint32_t*);

uint32_t blockMaximaPlain(const unsigned char* pixels, size_t count, uint32_t* blockMax) {
  return blockMaximaLoop(pixels, count, blockMax);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QUORVELLINTAX_AVX2_KERNEL 1
__attribute__((target("avx2"))) uint32_t blockMaximaAvx2(const unsigned char* pixels, size_t count,
                                                         uint32_t* blockMax) {
  return blockMaximaLoop(pixels, count, blockMax);
}
#endif

#if defined(__arm__) && !defined(__ARM_NEON) && defined(__GNUC__) && !defined(__clang__)
#define QUORVELLINTAX_NEON_KERNEL 1
// The NEON unit beside the floating-point unit the build is for (the loop is
// inlined, so the NEON copy's unit must include the baseline's).
#ifdef __ARM_FEATURE_FMA
#define QUORVELLINTAX_NEON_FPU "fpu=neon-vfpv4"
#else
#define QUORVELLINTAX_NEON_FPU "fpu=neon"
#endif
__attribute__((target(QUORVELLINTAX_NEON_FPU))) uint32_t blockMaximaNeon(
    const unsigned char* pixels, size_t count, uint32_t* blockMax) {
  return blockMaximaLoop(pixels, count, blockMax);
}
#endif

struct Kernel {
  const char* name;
  BlockMaxima blockMaxima;
};

// The copies this processor can run, the plain one first.
std::vector<Kernel> availableKernels() {
  std::vector<Kernel> kernels = {{"plain", blockMaximaPlain}};
#ifdef QUORVELLINTAX_AVX2_KERNEL
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) kernels.push_back({"avx2", blockMaximaAvx2});
#endif
#ifdef QUORVELLINTAX_NEON_KERNEL
  if (getauxval(AT_HWCAP) & HWCAP_NEON) kernels.push_back({"neon", blockMaximaNeon});
#endif
  return kernels;
}

const std::vector<Kernel>& kernels() {
  static const std::vector<Kernel> available = availableKernels();
  return available;
}

// The search so far: the leftmost brightest of the pixels whose channel sum
// is bestSum, the largest sum met.
struct Search {
  int column = -1;
  uint32_t bestSum = 0;
  float best = 0;
  uint32_t bestPixel = 0;  // the best pixel's red, green and blue bytes

  // A segment whose largest sum is larger holds the answer; from then on
  // only pixels with that sum count.
  void raise(uint32_t sum) {
    if (sum > bestSum) {
      bestSum = sum;
      column = -1;
    }
  }

  // Pixels first .. first + count - 1, left to right: the brightest of those
  // with the largest sum, the leftmost of equals.
  void scan(const unsigned char* row, size_t first, size_t count) {
    const unsigned char* p = row + first * LASER_PIXEL_BYTES;
    for (size_t x = first; x < first + count; ++x, p += LASER_PIXEL_BYTES) {
      if (static_cast<uint32_t>(p[0]) + p[1] + p[2] != bestSum) continue;
      // The same bytes as the best pixel: not brighter (dark rows repeat them).
      const uint32_t pixel =
          p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
      if (column >= 0 && pixel == bestPixel) continue;
      const float brightness = laserBrightness(p[0], p[1], p[2]);
      if (column < 0 || brightness > best) {
        best = brightness;
        bestPixel = pixel;
        column = static_cast<int>(x);
      }
    }
  }
};

}  // namespace

float laserBrightness(unsigned red, unsigned green, unsigned blue) {
  return kChannel.value[red & 0xff] + kChannel.value[green & 0xff] + kChannel.value[blue & 0xff];
}

// The brightness of a pixel is within a few units in the last place of
// (red + green + blue) / 255, while pixels whose channel sums differ are at
// least 1 / 255 apart: a larger channel sum always means a strictly greater
// brightness (the column tests check this for every pixel value). The search
// therefore finds the largest channel sum of the row first, block by block,
// without branches, and then compares brightness, left to right, only in the
// blocks that reach it: every pixel it leaves out is darker than the answer,
// so the result is the same leftmost strict maximum that comparing the
// brightness of every pixel gives.
namespace {

int searchRow(BlockMaxima blockMaxima, const unsigned char* row, size_t width) {
  Search search;
  uint32_t blockMax[kSegmentBlocks];
  for (size_t start = 0; start < width; start += kSegmentBlocks * kBlock) {
    const size_t count = std::min(width - start, kSegmentBlocks * kBlock);
    const size_t blocks = (count + kBlock - 1) / kBlock;
    const uint32_t segmentMax = blockMaxima(row + start * LASER_PIXEL_BYTES, count, blockMax);
    if (segmentMax == 0 || segmentMax < search.bestSum) continue;
    search.raise(segmentMax);
    for (size_t b = 0; b < blocks; ++b) {
      if (blockMax[b] == segmentMax) {
        search.scan(row, start + b * kBlock, std::min(kBlock, count - b * kBlock));
      }
    }
  }
  return search.column;
}

}  // namespace

int laserColumn(const unsigned char* row, size_t width) {
  static const BlockMaxima fastest = kernels().back().blockMaxima;
  return searchRow(fastest, row, width);
}

size_t laserColumnKernelCount() { return kernels().size(); }

const char* laserColumnKernelName(size_t kernel) { return kernels().at(kernel).name; }

int laserColumnWithKernel(size_t kernel, const unsigned char* row, size_t width) {
  return searchRow(kernels().at(kernel).blockMaxima, row, width);
}
