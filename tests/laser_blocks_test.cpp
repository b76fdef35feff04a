// The laser column of each row from the coefficients (LaserBlockSearch)
// against laserColumn on the rows of the library's full decode: laser-like
// frames (dark noise, a stripe with gaps, flat saturated runs whose leftmost
// pixel must win, black rows) and photo-like ones, over every sampling,
// progressive and arithmetic coding, restart markers, odd sizes and
// qualities, and cut and garbled files (those compared where the library
// runs its C code, JSIMD_FORCENONE=1, as the pixels from the coefficients
// follow it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// After the headers that declare size_t and FILE, which it needs.
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "image/coefficient_pixels.h"
#include "image/jpeg.h"
#include "profile/laser_blocks.h"
#include "profile/laser_column.h"
#include "tests/test_support.h"

namespace {

std::vector<unsigned char> laserLike(int width, int height, unsigned seed) {
  std::vector<unsigned char> samples(static_cast<size_t>(width) * height * 3);
  unsigned state = seed * 747796405u + 1;
  for (int y = 0; y < height; ++y) {
    const double centre = width * (0.5 + 0.3 * std::sin(y / 9.0 + seed));
    const int kind = (y / 5 + static_cast<int>(seed)) % 5;  // 0 black, 1 gap, 2 flat run
    for (int x = 0; x < width; ++x) {
      state = state * 1103515245u + 12345u;
      unsigned char* p = &samples[(static_cast<size_t>(y) * width + x) * 3];
      int red = static_cast<int>((state >> 27) & 15), green = static_cast<int>((state >> 23) & 7),
          blue = static_cast<int>((state >> 19) & 7);
      const double d = std::fabs(x - centre);
      if (kind == 0) red = green = blue = 0;
      if (kind >= 2 && d < 1.5 + kind - 2) {
        red = 255;
        green = kind == 2 ? 255 : 60;
        blue = kind == 2 ? 255 : 40;
      }
      p[0] = static_cast<unsigned char>(red);
      p[1] = static_cast<unsigned char>(green);
      p[2] = static_cast<unsigned char>(blue);
    }
  }
  return samples;
}

std::vector<unsigned char> photoLike(int width, int height, unsigned seed) {
  std::vector<unsigned char> samples(static_cast<size_t>(width) * height * 3);
  unsigned state = seed + 99;
  for (size_t i = 0; i < samples.size(); ++i) {
    state = state * 1103515245u + 12345u;
    samples[i] = static_cast<unsigned char>(((i / 3) % 37) * 5 + ((state >> 26) & 31));
  }
  return samples;
}

void ignoreMessage(j_common_ptr) {}

// Every row's column both ways; false if the picture is not one the pixels
// are computed for (then nothing is compared).
bool compareRows(const std::string& path, const JPEG& full, const std::string& what, size_t* rows,
                 size_t* differing) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  err.output_message = ignoreMessage;  // the files here load: no fatal errors
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  bool compared = false;
  if (CoefficientPixels::supports(cinfo)) {
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&cinfo);
    if (CoefficientPixels::exact(cinfo)) {
      compared = true;
      CoefficientPixels pixels;
      pixels.attach(&cinfo, coefficients);
      const size_t width = static_cast<size_t>(full.getWidth());
      std::vector<unsigned char> row(width * LASER_PIXEL_BYTES);
      LaserBlockSearch search(&pixels, width, static_cast<size_t>(full.getHeight()));
      for (int y = 0; y < full.getHeight(); ++y) {
        const unsigned char* rgb = full.getRow(y);
        for (size_t x = 0; x < width; ++x) {
          std::memcpy(&row[x * 4], rgb + x * 3, 3);
          row[x * 4 + 3] = 0xff;
        }
        const int expected = laserColumn(row.data(), width);
        const int got = search.column(static_cast<size_t>(y));
        ++*rows;
        if (got != expected && ++*differing <= 10) {
          ADD_FAILURE() << what << ": row " << y << ": column " << got << ", expected " << expected;
        }
      }
    }
  }
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
  return compared;
}

}  // namespace

TEST(LaserBlocks, ColumnsEqualTheFullDecodesForEveryEncoding) {
  const char* forced = std::getenv("JSIMD_FORCENONE");
  const bool cCode = forced != nullptr && std::strcmp(forced, "1") == 0;
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{1, 1}, {3, 5}, {17, 9}, {64, 48}, {97, 75}, {160, 40}};
  const int samplings[] = {420, 422, 444, 440, 411};
  const int qualities[] = {30, 60, 90, 95, 100};
  TempDir dir;
  size_t rows = 0, differing = 0, pictures = 0, n = 0;
  for (const Size& size : sizes) {
    for (int sampling : samplings) {
      for (int coding = 0; coding < 4; ++coding) {
        for (int content = 0; content < 2; ++content) {
          for (int damage = 0; damage < 3; ++damage) {
            if (damage > 0 && (size.width < 64 || !cCode)) continue;
            JpegOptions o;
            o.subsampling = sampling;
            o.quality = qualities[n++ % 5];
            o.progressive = coding == 1;
            o.arithmetic = coding == 2;
            o.restartRows = coding == 3 ? 1 : 0;
            const std::string what = std::to_string(sampling) + " coding " +
                                     std::to_string(coding) + " q" + std::to_string(o.quality) +
                                     " " + std::to_string(size.width) + "x" +
                                     std::to_string(size.height) + (content ? " photo" : " laser") +
                                     " damage " + std::to_string(damage);
            const std::string path = dir.file("frame.jpg");
            const unsigned seed = static_cast<unsigned>(n);
            writeFrame(path, size.width, size.height,
                       content ? photoLike(size.width, size.height, seed)
                               : laserLike(size.width, size.height, seed),
                       3, o);
            if (damage > 0) {
              std::string bytes = readText(path);
              if (damage == 1) {
                bytes.resize(bytes.size() * 6 / 10);
              } else {
                for (size_t i = 0; i < 40; ++i)
                  bytes[bytes.size() / 2 + i] ^= static_cast<char>(i * 37 + 5);
              }
              writeText(path, bytes);
            }
            JPEG full;
            std::string log;
            full.setLog(&log);
            if (!full.load(path.c_str())) continue;
            if (compareRows(path, full, what, &rows, &differing)) ++pictures;
          }
        }
      }
    }
  }
  EXPECT_EQ(differing, 0u) << "of " << rows << " rows";
  EXPECT_GT(pictures, 200u);
}
