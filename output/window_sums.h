// The running sums of the averaging windows, and the vertex lines made from
// them. Each output vertex averages a window of HORIZ_AVG consecutive frames
// by VERT_AVG consecutive profile rows; its six sums (x, y, z and the three
// quarter colours) are built up as the frames arrive in frame order, so a
// frame's profile can go once it is added, instead of every frame waiting
// for the writer.
//
// A frame adds its points in the writer's order (frame by frame, and within
// a frame row by row), so every sum comes out bit for bit as summing the
// finished frames window by window gives it. Frames of the incomplete group
// at the end, and rows below the last whole window, are not written.
#ifndef QUORVELLINTAX_OUTPUT_WINDOW_SUMS_H_
#define QUORVELLINTAX_OUTPUT_WINDOW_SUMS_H_

#include <cstddef>
#include <memory>
#include <string>

#include "scan/profile_point.h"
#include "scan/scan_settings.h"

class WindowSums {
 public:
  // The sums, at 0, for frameCount frames of `rows` profile rows each.
  // allocated() is false if they do not fit in memory.
  WindowSums(const ScanSettings& settings, int frameCount, int rows);

  bool allocated() const { return sums != nullptr; }

  // Whole groups of HORIZ_AVG frames, and of VERT_AVG rows in each frame.
  int groups() const { return frameGroups; }
  int rowGroups() const { return rowGroupCount; }
  // One vertex per window: groups() x rowGroups().
  long long vertexCount() const {
    return static_cast<long long>(frameGroups) * static_cast<long long>(rowGroupCount);
  }

  // Adds frame frameIndex's profile, `rows` points, to the windows of its
  // group. A frame of the incomplete group at the end adds nothing.
  void addFrame(int frameIndex, const ProfilePoint* points);

  // Appends the vertex lines of frame group g (0 .. groups() - 1), top rows
  // first, to *text: "%f %f %f %f %f 0.000000 %i %i %i\n" with the window's
  // mean x, y, z, the mean x and y again as the normal, and its colour.
  void formatGroup(int g, std::string* text) const;

 private:
  int horizAvg, vertAvg;
  float windowPoints;
  int frameGroups = 0, rowGroupCount = 0;
  std::unique_ptr<ProfilePoint[]> sums;  // group after group, window after window
};

// The colour byte of a window of `points` points from the sum of their stored
// quarter channels: trunc(sum * 4 / points), clamped to 0..255. For a window of
// 4 points this is the plain sum, truncated.
int windowColour(float quarterSum, float points);

#endif  // QUORVELLINTAX_OUTPUT_WINDOW_SUMS_H_
