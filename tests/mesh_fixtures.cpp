/*
 * Fills a scan frame by frame, rows innermost, and looks samples up by that same order: with 4
 * rows, frame 2 row 1 is sample 9.
 */
#include "tests/mesh_fixtures.h"

#include <cmath>

ScanSamples cylinderScan(int frames, int rows, double radius, double step) {
  ScanSamples scan;
  scan.frames = frames;
  scan.rows = rows;
  for (int f = 0; f < frames; ++f) {
    const double turn = 2 * M_PI * f / frames;
    for (int r = 0; r < rows; ++r) {
      RowSample s;
      s.lit = true;
      s.x = static_cast<float>(radius * std::sin(turn));
      s.y = static_cast<float>(radius * std::cos(turn));
      s.z = static_cast<float>(r * step);
      s.red = static_cast<float>(f * 10);
      s.green = static_cast<float>(r * 10);
      s.blue = 7;
      scan.samples.push_back(s);
    }
  }
  return scan;
}

// Both indices must lie within the scan; the reference holds until samples is resized.
RowSample& sampleAt(ScanSamples* scan, int frame, int row) {
  return scan->samples[static_cast<size_t>(frame) * static_cast<size_t>(scan->rows) +
                       static_cast<size_t>(row)];
}
