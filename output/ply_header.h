// The header of the program's ASCII PLY file: a vertex element with the
// position, the normal and the colour of each vertex.
#ifndef QUORVELLINTAX_OUTPUT_PLY_HEADER_H_
#define QUORVELLINTAX_OUTPUT_PLY_HEADER_H_

#include <cstdio>

// Writes the header lines, "ply" to "end_header", for `vertices` vertices.
void writePlyHeader(long long vertices, FILE* out);

#endif  // QUORVELLINTAX_OUTPUT_PLY_HEADER_H_
