// The accurate integer inverse DCT of one 8 x 8 block, dequantisation
// included, byte for byte as libjpeg-turbo's C code computes it (its default
// method, with the range limiting after it), and a cheap bound of the samples
// a block can give. The transform exists in several copies: the exact one in
// 64-bit steps cut to 32 bits where the library's C code stores into an int
// (so that a damaged file's out-of-range coefficients give the same bytes on
// every machine), and faster ones in 32-bit steps for the blocks whose values
// cannot wrap a step (every block of an intact file), one of them in the
// processor's vector instructions where it has them.
#ifndef QUORVELLINTAX_IMAGE_BLOCK_IDCT_H_
#define QUORVELLINTAX_IMAGE_BLOCK_IDCT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

// After the headers that declare size_t and FILE, which it needs.
// clang-format off
#include <jpeglib.h>
// clang-format on

// The 64 samples (row by row) of the block of coefficients `in` with the
// quantisers `quant` (the library's 16-bit table values as signed numbers),
// with the fastest copy this processor runs.
void inverseDCT(const JCOEF* in, const int16_t* quant, unsigned char* out);

// For the tests, which check that every copy gives the same samples: how many
// copies this processor can run, their names ("exact" first, then "plain",
// then "avx2" or "neon"), and the transform with a given one.
// Whether the fast copies take the block in 32-bit steps (false for the
// out-of-range values of a damaged file, which go to the exact copy).
bool inverseDCTTakesFastSteps(const JCOEF* in, const int16_t* quant);
size_t inverseDCTKernelCount();
const char* inverseDCTKernelName(size_t kernel);
void inverseDCTWithKernel(size_t kernel, const JCOEF* in, const int16_t* quant, unsigned char* out);

#endif  // QUORVELLINTAX_IMAGE_BLOCK_IDCT_H_
