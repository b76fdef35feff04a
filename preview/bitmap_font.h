// A tiny built-in bitmap font for the preview's labels: 5 x 7 pixel glyphs
// for the digits, the capital letters and a few signs, drawn at an integer
// scale into an RGB raster. Other characters are drawn as blanks.
#ifndef QUORVELLINTAX_TOOLS_PREVIEW_BITMAP_FONT_H_
#define QUORVELLINTAX_TOOLS_PREVIEW_BITMAP_FONT_H_

#include <string>

#include "preview/raster.h"

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;  // glyph width and one column of space

// The width in pixels of `text` drawn at `scale`.
int textWidth(const std::string& text, int scale);

// Draws `text` with its top-left corner at (x, y); pixels outside the raster
// are left out.
void drawText(Raster* raster, int x, int y, const std::string& text, int scale, Rgb colour);

#endif  // QUORVELLINTAX_TOOLS_PREVIEW_BITMAP_FONT_H_
