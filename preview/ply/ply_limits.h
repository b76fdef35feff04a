// The most the tools' PLY reader takes from one file, so that its time and
// memory are bounded by what the file holds however it ends (a pipe that
// never does, /dev/zero): bytes of the header, of an ASCII line and of the
// whole input, and the counts of vertices, faces and triangles it keeps.
#ifndef QUORVELLINTAX_TOOLS_PLY_PLY_LIMITS_H_
#define QUORVELLINTAX_TOOLS_PLY_PLY_LIMITS_H_

#include <cstddef>

struct PlyLimits {
  size_t firstLineBytes = 64;           // the "ply" line; anything longer is not a PLY file
  size_t headerBytes = 1 << 20;         // the whole header, end_header line included
  size_t lineBytes = 1 << 20;           // one line of ASCII data
  size_t inputBytes = size_t{1} << 30;  // the whole input, header and data
  size_t vertices = 10000000;           // the vertex element's declared count
  size_t faces = 10000000;              // the face element's declared count
  size_t triangles = 20000000;          // the faces' triangles in all
  size_t faceCorners = 65536;           // the corners of one face
  size_t trailingBytes = 1 << 16;       // white space after the last ASCII item
};

#endif  // QUORVELLINTAX_TOOLS_PLY_PLY_LIMITS_H_
