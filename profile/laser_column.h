// The laser column search: the leftmost brightest pixel of one image row. It
// is the one loop of the program that looks at every pixel of a frame, so
// the rows it takes are in the decoder's four-byte layout (red, green, blue
// and a filler byte), which the compiler can vectorise.
#ifndef QUORVELLINTAX_PROFILE_LASER_COLUMN_H_
#define QUORVELLINTAX_PROFILE_LASER_COLUMN_H_

#include <cstddef>
#include <cstdint>

// Bytes per pixel of the rows laserColumn takes.
constexpr size_t LASER_PIXEL_BYTES = 4;

// Brightness of a pixel: red / 255 + green / 255 + blue / 255, each term and
// both additions in single precision, left to right.
float laserBrightness(unsigned red, unsigned green, unsigned blue);

// The leftmost column of strictly greatest brightness among `width` pixels
// of LASER_PIXEL_BYTES bytes each, or -1 if no pixel is brighter than 0.
int laserColumn(const unsigned char* row, size_t width);

// The search's branch-free pass exists in several copies for the vector
// units processors may have; laserColumn uses the fastest this processor can
// run. For the tests, which check that every copy gives the same columns:
// the number of copies it can run, their names ("plain" first, then "avx2" or
// "neon"), and the search with a given one.
size_t laserColumnKernelCount();
const char* laserColumnKernelName(size_t kernel);
int laserColumnWithKernel(size_t kernel, const unsigned char* row, size_t width);

#endif  // QUORVELLINTAX_PROFILE_LASER_COLUMN_H_
