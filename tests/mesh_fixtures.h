// Small scans for the mesh tool's tests, made in memory: every row of every
// frame lit on a cylinder about the axis, for a test to darken or move
// samples of.
#ifndef QUORVELLINTAX_TESTS_MESH_FIXTURES_H_
#define QUORVELLINTAX_TESTS_MESH_FIXTURES_H_

#include "mesh/row_sample.h"

// A scan of a cylinder of radius `radius` about the axis: frame f at the turn
// 2 pi f / frames, row r at height r * step, every row lit, coloured red f *
// 10, green r * 10, blue 7.
ScanSamples cylinderScan(int frames, int rows, double radius = 0.05, double step = 0.001);

// The sample of row `row` of frame `frame`.
RowSample& sampleAt(ScanSamples* scan, int frame, int row);

#endif  // QUORVELLINTAX_TESTS_MESH_FIXTURES_H_
