#include "calibrate/frame_header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>

// After the headers that declare size_t and FILE, which it needs.
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "image/jpeg.h"
#include "scan/frame_names.h"
#include "scan/message_text.h"

namespace {

struct QuietErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void jumpOnError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<QuietErrors*>(cinfo->err)->jump, 1);
}

void ignoreMessage(j_common_ptr) {}

}  // namespace

// Not known on a decoder error. The one function with a setjmp, which owns
// no C++ objects.
HeaderSize jpegStreamHeader(FILE* file) {
  jpeg_decompress_struct cinfo;
  QuietErrors errors;
  HeaderSize size;
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = jumpOnError;
  errors.pub.output_message = ignoreMessage;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return HeaderSize();
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  size.known = true;
  size.width = cinfo.image_width;
  size.height = cinfo.image_height;
  const JQUANT_TBL* table = cinfo.comp_info[0].quant_table != nullptr
                                ? cinfo.comp_info[0].quant_table
                                : cinfo.quant_tbl_ptrs[cinfo.comp_info[0].quant_tbl_no];
  if (table != nullptr) {
    size.firstTableSum = 0;
    for (int k = 0; k < DCTSIZE2; ++k) size.firstTableSum += table->quantval[k];
  }
  jpeg_destroy_decompress(&cinfo);
  return size;
}

namespace {

std::string sizeText(const HeaderSize& size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height);
}

}  // namespace

HeaderSize jpegHeaderSize(const std::string& path) {
  // Opened without blocking, as the decoder opens a frame: a FIFO named like
  // one is no regular file and is left to the full read.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return HeaderSize();
  struct stat info;
  FILE* file = nullptr;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<unsigned long long>(info.st_size) <= maxFileBytes(JPEG::MAX_PIXELS)) {
    file = fdopen(fd, "rb");
  }
  if (file == nullptr) {
    close(fd);
    return HeaderSize();
  }
  const HeaderSize size = jpegStreamHeader(file);
  std::fclose(file);
  return size;
}

std::string frameSizeRefusal(int frames, int frameSkip) {
  if (frames < 2) return "";
  // A picture above the pixel limit is refused by its full read, which says
  // so.
  const auto withinLimit = [](const HeaderSize& size) {
    return size.height == 0 || size.width <= JPEG::MAX_PIXELS / size.height;
  };
  const HeaderSize first = jpegHeaderSize(laserImageName(0));
  if (!first.known || !withinLimit(first)) return "";
  for (int i = 1; i < frames; ++i) {
    const std::string name = laserImageName(i * frameSkip);
    const HeaderSize size = jpegHeaderSize(name);
    // A frame whose header cannot be read fails its full read, which comes
    // first in frame order.
    if (!size.known || !withinLimit(size)) return "";
    if (size.width != first.width || size.height != first.height) {
      return "laser image " + quotedText(name) + " is " + sizeText(size) +
             " pixels, the first frame's " + quotedText(laserImageName(0)) + " " + sizeText(first) +
             ": the frames differ in size";
    }
  }
  return "";
}
