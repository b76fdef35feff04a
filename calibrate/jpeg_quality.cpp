#include "calibrate/jpeg_quality.h"

#include <csetjmp>
#include <cstdio>

// After the headers that declare size_t and FILE, which it needs.
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace {

// The IJG's luminance table at quality 50 (the JPEG standard's Annex K).
constexpr int STANDARD_LUMINANCE[DCTSIZE2] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

double qualityOfSum(double sum) {
  double standard = 0;
  for (const int q : STANDARD_LUMINANCE) standard += q;
  // libjpeg scales the table by 5000 / quality percent below quality 50 and
  // by 200 - 2 quality above.
  const double scale = 100 * sum / standard;
  if (!(scale > 0)) return 100;
  return scale <= 100 ? (200 - scale) / 2 : 5000 / scale;
}

struct QuietErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void jumpOnError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<QuietErrors*>(cinfo->err)->jump, 1);
}

void ignoreMessage(j_common_ptr) {}

// The header's first table's quality; -1 on a decoder error. The one function
// with a setjmp, which owns no C++ objects.
double headerQuality(FILE* file) {
  jpeg_decompress_struct cinfo;
  QuietErrors errors;
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = jumpOnError;
  errors.pub.output_message = ignoreMessage;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return -1;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  double quality = -1;
  const JQUANT_TBL* table = cinfo.comp_info[0].quant_table != nullptr
                                ? cinfo.comp_info[0].quant_table
                                : cinfo.quant_tbl_ptrs[cinfo.comp_info[0].quant_tbl_no];
  if (table != nullptr) {
    double sum = 0;
    for (int k = 0; k < DCTSIZE2; ++k) sum += table->quantval[k];
    quality = qualityOfSum(sum);
  }
  jpeg_destroy_decompress(&cinfo);
  return quality;
}

}  // namespace

double jpegFileQuality(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return -1;
  const double quality = headerQuality(file);
  std::fclose(file);
  return quality;
}
