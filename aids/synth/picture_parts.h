// What every synthesised picture shares, whichever camera takes it: the
// object's coloured checker and the other surfaces' colours (0 .. 255 per
// channel, before shading), the seeded sensor noise of each pixel, and the
// rounding of a level to a byte. Cells and heights are in the shapes'
// program coordinates (shapes.h).
#ifndef QUORVELLINTAX_TOOLS_SYNTH_PICTURE_PARTS_H_
#define QUORVELLINTAX_TOOLS_SYNTH_PICTURE_PARTS_H_

#include <cstdint>

#include "aids/synth/shapes.h"

struct Rgb {
  double red, green, blue;
};

// The dark background where a ray meets nothing, and the back wall.
extern const Rgb BACKGROUND_COLOUR;
extern const Rgb WALL_COLOUR;

// The checker cell of a surface point: its bearing about the axis and its
// height; and the cell's colour (neighbouring cells never share one).
int checkerCell(const Shape& shape, double x, double y, double z);
const Rgb& cellColour(int cell);

// The key of a frame's noise, from the seed and the frame's index.
uint64_t frameNoiseKey(uint64_t seed, int frame);

// The noise of one pixel's three channels: each the sum of two uniform
// values, triangular on (-NOISE, NOISE). Depends only on the frame's key,
// the picture (0 laser, 1 color) and the pixel (x and y below 2^13).
void pixelNoise(uint64_t key, int picture, int x, int y, double noise[3]);

// A level, clamped to 0 .. 255 and rounded.
unsigned char toByte(double value);

#endif  // QUORVELLINTAX_TOOLS_SYNTH_PICTURE_PARTS_H_
