// Writes the preview's raster as an 8-bit RGB PNG file through libpng. The
// file appears complete or not at all: the picture goes to a temporary file
// beside the target, which is renamed over it only once it is fully written.
#ifndef QUORVELLINTAX_TOOLS_PREVIEW_PNG_FILE_H_
#define QUORVELLINTAX_TOOLS_PREVIEW_PNG_FILE_H_

#include <string>

#include "preview/raster.h"

// Returns false, with a message naming `path` in `error`, if the file cannot
// be written; no file is then left behind (an older file at `path` stays).
bool writePng(const std::string& path, const Raster& raster, std::string* error);

#endif  // QUORVELLINTAX_TOOLS_PREVIEW_PNG_FILE_H_
