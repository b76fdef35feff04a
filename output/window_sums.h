// The running sums of the averaging windows. Each output vertex averages a
// window of HORIZ_AVG consecutive frames by VERT_AVG consecutive profile
// rows; its six sums (x, y, z and the three quarter colours) are built up as
// the frames arrive in frame order, so a frame's profile can go once it is
// added, instead of the whole frame table waiting for the writer.
//
// A frame adds its points in the writer's order (frame by frame, and within
// a frame row by row), so every sum comes out bit for bit as summing the
// finished table window by window gives it.
//
// The table of sums holds vertexGroups(frameCount) groups of
// npoints / VERT_AVG windows, PROFILE_FIELDS floats per window, window after
// window; it starts at 0.
#ifndef QUORVELLINTAX_OUTPUT_WINDOW_SUMS_H_
#define QUORVELLINTAX_OUTPUT_WINDOW_SUMS_H_

#include <cstddef>
#include <memory>

// The number of whole groups of HORIZ_AVG frames: the rest is not written.
int vertexGroups(int frameCount);

// The floats of the table of sums for frameCount frames of npoints rows, or
// 0 with *fits false if that is more than memory can address.
size_t windowSumCount(int npoints, int frameCount, bool* fits);

// A table of sums at 0, or null if it cannot be allocated.
std::unique_ptr<float[]> newWindowSums(int npoints, int frameCount);

// Adds frame frameIndex's profile (npoints rows of PROFILE_FIELDS floats) to
// the windows of its group. A frame of the incomplete group at the end, and
// rows below the last whole window, add nothing.
void addToWindowSums(const float* profile, int frameIndex, int npoints, int frameCount,
                     float* sums);

#endif  // QUORVELLINTAX_OUTPUT_WINDOW_SUMS_H_
