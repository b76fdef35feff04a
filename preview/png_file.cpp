#include "preview/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "scan/message_text.h"
#include "toolkit/output_file.h"

namespace {

// libpng's error handler keeps the message and jumps back to encodeRows.
struct PngErrorState {
  char message[256];
};

void onPngError(png_structp png, png_const_charp message) {
  PngErrorState* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// The one function holding the setjmp: it owns no object with a destructor,
// so the jump skips none. Returns false with state->message set on failure.
bool encodeRows(FILE* file, int width, int height, png_bytep* rows, PngErrorState* state) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state, onPngError, onPngWarning);
  if (png == nullptr) {
    std::snprintf(state->message, sizeof state->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(state->message, sizeof state->message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writePng(const std::string& path, const Raster& raster, std::string* error) {
  OutputFile output;
  if (!output.open(path, error)) return false;
  std::vector<png_bytep> rows(static_cast<size_t>(raster.height));
  for (int y = 0; y < raster.height; ++y)
    rows[static_cast<size_t>(y)] = const_cast<png_bytep>(&raster.rgb[raster.offset(0, y)]);
  PngErrorState state{};
  if (!encodeRows(output.stream(), raster.width, raster.height, rows.data(), &state)) {
    // A failed write says the system's reason rather than libpng's "Write Error".
    *error = std::ferror(output.stream()) != 0
                 ? output.writeError("the picture")
                 : shownName(path) + ": cannot write the picture: " + state.message;
    return false;
  }
  return output.commit(error, "the picture");
}
