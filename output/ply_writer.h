// The point cloud writer: averages the frame table's profile points over
// windows of HORIZ_AVG consecutive frames by VERT_AVG consecutive rows and
// writes one vertex per window as an ASCII PLY file on standard output.
//
// Each vertex has the window's mean position, the mean x and y again as its
// normal (nz is 0: the horizontal direction away from the axis, not
// normalised) and the window's mean colour. Frames and rows at the end that do
// not fill a whole window are not written.
#ifndef QUORVELLINTAX_OUTPUT_PLY_WRITER_H_
#define QUORVELLINTAX_OUTPUT_PLY_WRITER_H_

#include <cstdio>
#include <string>

#include "output/window_sums.h"

// The colour byte of a window of `points` points from the sum of their stored
// quarter channels: trunc(sum * 4 / points), clamped to 0..255. For a window of
// 4 points this is the plain sum, truncated.
int windowColour(float quarterSum, float points);

// The writer in parts, for a caller that folds the frames into the window
// sums as they arrive (see window_sums.h) and formats the vertex lines of
// several frame groups at once: the header, then the lines of each group of
// HORIZ_AVG consecutive frames, g = 0 .. vertexGroups(frameCount) - 1, in
// order. Together they write exactly what outputFrames writes.
void writePlyHeader(int npoints, int frameCount, FILE* out);
// Appends the vertex lines of group g, from the table of sums, to *text.
void formatVertexGroup(int g, int npoints, const float* sums, std::string* text);

// frames holds frameCount profile arrays of npoints rows each (npoints is -1
// for an empty table). Writes to `out`; output errors are left in its error
// flag for the caller to check. Returns false, having written nothing, if the
// window sums do not fit in memory.
bool outputFrames(int npoints, int frameCount, const float* const* frames, FILE* out = stdout);

#endif  // QUORVELLINTAX_OUTPUT_PLY_WRITER_H_
