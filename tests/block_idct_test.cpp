// The inverse DCT's copies against the exact one, block by block: every block
// of JPEG files of several kinds and qualities, which the fast copies take in
// 32-bit steps; random blocks of many kinds, and the out-of-range
// coefficients of damaged files, which they hand to the exact copy; and the
// sample bound, which must hold every sample.
#include "image/block_idct.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

struct BlockKind {
  const char* name;
  int coefficients;  // how many of the 64 are not 0 (the DC one first)
  int largest;       // their magnitude at most
  int quantiser;     // the table's values at most
};

// Kinds of blocks: those of intact files of every quality, then damaged ones.
const BlockKind KINDS[] = {
    {"flat", 1, 1023, 16},
    {"flat, fine table", 1, 1023, 1},
    {"sparse", 6, 60, 12},
    {"dense, quality 90", 64, 40, 4},
    {"dense, quality 30", 64, 20, 40},
    {"edges at full contrast", 20, 255, 8},
    {"largest in-range", 64, 1023, 8},
    {"damaged: large coefficients", 64, 32767, 255},
    {"damaged: 16-bit table", 12, 2000, 65535},
};

unsigned nextRandom(unsigned* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state >> 8;
}

void makeBlock(const BlockKind& kind, unsigned* state, JCOEF* block, int16_t* quant) {
  for (int k = 0; k < DCTSIZE2; ++k) {
    const unsigned q = 1 + nextRandom(state) % static_cast<unsigned>(kind.quantiser);
    quant[k] = static_cast<int16_t>(q < 32768 ? static_cast<int>(q) : static_cast<int>(q) - 65536);
    block[k] = 0;
  }
  for (int n = 0; n < kind.coefficients; ++n) {
    const int k = n == 0 ? 0 : static_cast<int>(nextRandom(state) % DCTSIZE2);
    const int magnitude =
        static_cast<int>(nextRandom(state) % (static_cast<unsigned>(kind.largest) + 1));
    block[k] = static_cast<JCOEF>(nextRandom(state) % 2 ? magnitude : -magnitude);
  }
}

// The samples of every copy for one block, against the exact one's; the
// number of differing copies.
int differingCopies(const JCOEF* block, const int16_t* quant) {
  unsigned char exact[DCTSIZE2];
  inverseDCTWithKernel(0, block, quant, exact);
  int differing = 0;
  for (size_t kernel = 1; kernel < inverseDCTKernelCount(); ++kernel) {
    unsigned char got[DCTSIZE2];
    inverseDCTWithKernel(kernel, block, quant, got);
    if (std::memcmp(got, exact, sizeof exact) != 0) ++differing;
  }
  return differing;
}

// Calls check(kind, block number, coefficients, quantisers) for 3000 random
// blocks of each kind.
template <typename Check>
void forRandomBlocks(unsigned seed, Check check) {
  for (const BlockKind& kind : KINDS) {
    unsigned state = seed;
    for (int i = 0; i < 3000; ++i) {
      JCOEF block[DCTSIZE2];
      int16_t quant[DCTSIZE2];
      makeBlock(kind, &state, block, quant);
      check(kind, i, block, quant);
    }
  }
}

}  // namespace

TEST(BlockIDCT, EveryCopyGivesTheExactSamples) {
  ASSERT_GE(inverseDCTKernelCount(), 2u);
  EXPECT_STREQ(inverseDCTKernelName(0), "exact");
  forRandomBlocks(
      12345, [](const BlockKind& kind, int i, const JCOEF* block, const int16_t* quant) {
        ASSERT_EQ(differingCopies(block, quant), 0) << kind.name << ", block " << i;
        unsigned char exact[DCTSIZE2], fastest[DCTSIZE2];
        inverseDCTWithKernel(0, block, quant, exact);
        inverseDCT(block, quant, fastest);
        ASSERT_EQ(std::memcmp(fastest, exact, sizeof exact), 0) << kind.name << ", block " << i;
      });
}

TEST(BlockIDCT, FilesBlocksTakeTheFastStepsAndMatch) {
  TempDir dir;
  const int qualities[] = {30, 75, 90, 100};
  size_t blocks = 0, fast = 0, differing = 0;
  for (int content = 0; content < 3; ++content) {
    for (int quality : qualities) {
      const int width = 64, height = 48;
      std::vector<unsigned char> samples(static_cast<size_t>(width) * height * 3);
      unsigned state = static_cast<unsigned>(content * 100 + quality);
      for (size_t i = 0; i < samples.size(); ++i) {
        const size_t x = (i / 3) % width, y = i / 3 / width;
        const unsigned r = nextRandom(&state);
        // Noise, a checkerboard of full contrast, and a black frame with a
        // saturated stripe.
        samples[i] =
            static_cast<unsigned char>(content == 0   ? r % 256
                                       : content == 1 ? ((x + y) % 2 ? 255 : 0)
                                                      : (x == 30 || x == 31 ? 255 : r % 3));
      }
      JpegOptions options;
      options.quality = quality;
      options.subsampling = 444;
      const std::string path = dir.file("block.jpg");
      writeFrame(path, width, height, samples, 3, options);
      FILE* file = std::fopen(path.c_str(), "rb");
      ASSERT_NE(file, nullptr);
      jpeg_decompress_struct cinfo;
      jpeg_error_mgr err;
      cinfo.err = jpeg_std_error(&err);
      jpeg_create_decompress(&cinfo);
      jpeg_stdio_src(&cinfo, file);
      jpeg_read_header(&cinfo, TRUE);
      jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&cinfo);
      for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& info = cinfo.comp_info[c];
        int16_t quant[DCTSIZE2];
        for (int k = 0; k < DCTSIZE2; ++k) {
          quant[k] = static_cast<int16_t>(info.quant_table->quantval[k]);
        }
        for (JDIMENSION row = 0; row < info.height_in_blocks; ++row) {
          JBLOCKARRAY rows = (*cinfo.mem->access_virt_barray)(
              reinterpret_cast<j_common_ptr>(&cinfo), coefficients[c], row, 1, FALSE);
          for (JDIMENSION column = 0; column < info.width_in_blocks; ++column) {
            ++blocks;
            if (inverseDCTTakesFastSteps(rows[0][column], quant)) ++fast;
            if (differingCopies(rows[0][column], quant) > 0) ++differing;
          }
        }
      }
      jpeg_destroy_decompress(&cinfo);
      std::fclose(file);
    }
  }
  EXPECT_EQ(differing, 0u) << "of " << blocks << " blocks";
  EXPECT_EQ(fast, blocks);
}
