// The frames' sizes as their JPEG headers give them, read with
// jpeg_read_header alone (no pixel is decoded): the calibration compares
// every laser image's size with the first frame's before it decodes one, so
// that a frame of another size is refused at once, however large the first.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_FRAME_HEADER_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_FRAME_HEADER_H_

#include <cstddef>
#include <cstdio>
#include <string>

// A picture's width and height in pixels; not known for a file that is not
// a regular one, cannot be opened, is larger than a frame can be, or whose
// header the decoder cannot read (the full read then says why).
struct HeaderSize {
  bool known = false;
  size_t width = 0, height = 0;
  // The sum of the first component's quantisation table, -1 where the header
  // defines none (jpeg_quality.h reads the file's quality from it).
  double firstTableSum = -1;
};

HeaderSize jpegHeaderSize(const std::string& path);

// The same, from an open stream at the file's start.
HeaderSize jpegStreamHeader(FILE* file);

// The refusal of the first laser image (frame 1 .. frames - 1, FRAME_SKIP
// apart in their numbers) whose header gives another size than frame 0's,
// naming it and both sizes; empty when every size is the first's, or a
// header before the first other size cannot be read or gives a picture
// above the decoder's pixel limit (that frame's full read then fails
// first, saying why).
std::string frameSizeRefusal(int frames, int frameSkip);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_FRAME_HEADER_H_
