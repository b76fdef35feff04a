#include "output/window_sums.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "output/ply_header.h"
#include "scan/profile_point.h"
#include "scan/scan_settings.h"
#include "tests/test_support.h"

namespace {

std::string header(long long vertices) { return plyHeader(vertices); }

ScanSettings window(int horizAvg, int vertAvg) {
  return makeScanSettings(50, 0.3f, 45, horizAvg, vertAvg, 1, 1, false);
}

// The PLY file of `frames` (each npoints x 6 floats) with the given window,
// as the run writes it: the header, then the vertex lines group by group.
std::string write(const std::vector<std::vector<float>>& frames, int npoints, int horizAvg,
                  int vertAvg) {
  const int frameCount = static_cast<int>(frames.size());
  const WindowSums sums = [&] {
    WindowSums s(window(horizAvg, vertAvg), frameCount, npoints);
    for (int i = 0; i < frameCount; ++i) {
      std::vector<ProfilePoint> points(static_cast<size_t>(npoints));
      std::memcpy(points.data(), frames[static_cast<size_t>(i)].data(),
                  points.size() * sizeof(ProfilePoint));
      s.addFrame(i, points.data());
    }
    return s;
  }();
  EXPECT_TRUE(sums.allocated());
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  writePlyHeader(sums.vertexCount(), out);
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  for (int g = 0; g < sums.groups(); ++g) sums.formatGroup(g, &result);
  return result;
}

// A frame of `rows` profile rows whose row r holds (base + r, ..., colour).
std::vector<float> frame(int rows, float base, float red4, float green4, float blue4) {
  std::vector<float> values;
  for (int r = 0; r < rows; ++r) {
    for (float v : {base + r, -(base + r), 0.5f * r, red4, green4, blue4}) values.push_back(v);
  }
  return values;
}

}  // namespace

TEST(PlyOutput, EmptyTableWritesHeaderOnly) {
  std::vector<std::vector<float>> none;
  EXPECT_EQ(write(none, 0, 2, 2), header(0));
  EXPECT_EQ(write(none, 0, 1, 1), header(0));
}

TEST(PlyOutput, AveragesDefaultWindowsAndDropsIncompleteOnes) {
  // 5 frames of 481 rows: 2 frame groups x 240 row groups.
  std::vector<std::vector<float>> frames;
  for (int f = 0; f < 5; ++f) frames.push_back(frame(481, 10.0f * f, 10, 20, 30));
  const std::string text = write(frames, 481, 2, 2);
  ASSERT_EQ(text.compare(0, header(480).size(), header(480)), 0);
  std::vector<std::string> lines;
  size_t start = header(480).size();
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 480u);
  // Frames 0 and 1, rows 0 and 1: x (0 + 1 + 10 + 11) / 4; colour sums of
  // four quarters are the mean channel values.
  EXPECT_EQ(lines[0], "5.500000 -5.500000 0.250000 5.500000 -5.500000 0.000000 40 80 120");
  // Last vertex of the first frame group: rows 478 and 479 (row 480 is not written).
  EXPECT_EQ(lines[239],
            "483.500000 -483.500000 239.250000 483.500000 -483.500000 0.000000 40 80 120");
  // Frame group 1 is frames 2 and 3; frame 4 is not written.
  EXPECT_EQ(lines[240], "25.500000 -25.500000 0.250000 25.500000 -25.500000 0.000000 40 80 120");
}

TEST(PlyOutput, ColourSumsTruncate) {
  // Red 10, 11, 12 and 12 stored as quarters: 2.5 + 2.75 + 3 + 3 = 11.25 -> 11.
  std::vector<std::vector<float>> frames = {
      {0, 0, 0, 2.5f, 63.75f, 0.75f, 0, 0, 0, 2.75f, 63.75f, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 3, 63.75f, 0, 0, 0, 0, 3, 63.75f, 0, 0, 0, 0, 0, 0, 0}};
  EXPECT_EQ(write(frames, 3, 2, 2),
            header(1) + "0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 11 255 0\n");
}

TEST(PlyOutput, OnePointWindowsKeepEachPoint) {
  std::vector<std::vector<float>> frames = {frame(2, 0.125f, 63.75f, 0.75f, 32),
                                            frame(2, 1, 0.25f, 10, 20)};
  EXPECT_EQ(write(frames, 2, 1, 1),
            header(4) +
                "0.125000 -0.125000 0.000000 0.125000 -0.125000 0.000000 255 3 128\n"
                "1.125000 -1.125000 0.500000 1.125000 -1.125000 0.000000 255 3 128\n"
                "1.000000 -1.000000 0.000000 1.000000 -1.000000 0.000000 1 40 80\n"
                "2.000000 -2.000000 0.500000 2.000000 -2.000000 0.000000 1 40 80\n");
}

TEST(WindowColour, ScalesToTheMeanChannelAndClamps) {
  struct Case {
    float quarterSum, points;
    int colour;
  } cases[] = {
      {255.0f / 4 * 4, 4, 255}, {63.75f, 4, 63},     {0.75f, 4, 0},
      {11.25f, 4, 11},          {63.75f, 1, 255},    {0.25f, 1, 1},
      {573.75f, 9, 255},        {9 * 25.0f, 9, 100}, {0, 9, 0},
      {127.5f, 2, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windowColour(c.quarterSum, c.points), c.colour) << c.quarterSum << " / " << c.points;
  }
}

// The sign of a NaN that arithmetic makes (infinity times 0, from an absurd
// camera distance) is the processor's: x86-64 sets it, ARM clears it. The
// cloud writes every NaN as "nan", so it is the same on every target.
TEST(PlyOutput, NanIsWrittenWithoutSign) {
  const float negativeNan = std::copysign(std::numeric_limits<float>::quiet_NaN(), -1.0f);
  const float positiveNan = std::numeric_limits<float>::quiet_NaN();
  std::vector<std::vector<float>> frames = {{negativeNan, positiveNan, -INFINITY, 16, 16, 16}};
  EXPECT_EQ(write(frames, 1, 1, 1), header(1) + "nan nan -inf nan nan 0.000000 64 64 64\n");
}

// The vertex lines are formatted without printf; every kind of float must
// come out exactly as "%f" writes it: values that round to zero with a sign,
// rounding ties, the largest and the smallest floats, infinities, and random
// bit patterns.
TEST(PlyOutput, WritesFloatsExactlyAsPrintf) {
  std::vector<float> values = {0.0f,
                               1e-7f,
                               -1e-7f,
                               5e-7f,
                               -5e-7f,
                               4.9999997e-7f,
                               0.5f,
                               1.0000005f,
                               2.5e-6f,
                               123456.789f,
                               -9.75e12f,
                               std::numeric_limits<float>::max(),
                               -std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::min(),
                               INFINITY,
                               -INFINITY};
  unsigned state = 2024;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1664525u + 1013904223u;
    float value;
    std::memcpy(&value, &state, sizeof value);
    if (!std::isnan(value)) values.push_back(value);
    values.push_back(static_cast<float>(static_cast<int>(state % 2000001) - 1000000) / 4096);
  }
  std::vector<std::vector<float>> frames(1);
  for (float value : values) {
    for (float field : {value, -value, value, 0.0f, 0.0f, 0.0f}) frames[0].push_back(field);
  }
  std::string expected = header(static_cast<long long>(values.size()));
  for (float value : values) {
    // The window's mean as the writer forms it: a -0 becomes 0 when added to
    // the sum's 0.
    const float x = (0.0f + value) / 1, y = (0.0f + -value) / 1;
    char line[600];
    std::snprintf(line, sizeof line, "%f %f %f %f %f 0.000000 %i %i %i\n", x, y, x, x, y, 0, 0, 0);
    expected += line;
  }
  EXPECT_EQ(write(frames, static_cast<int>(values.size()), 1, 1), expected);
}

// The windows of a run: whole groups only, and a size beyond memory refused
// rather than wrapped around.
TEST(WindowSums, SizeAndOverflow) {
  const struct {
    int horizAvg, vertAvg, frames, rows;
    int groups, rowGroups;
  } cases[] = {
      {2, 2, 5, 481, 2, 240}, {2, 2, 0, 0, 0, 0}, {3, 1, 2, 10, 0, 10},
      {1, 4, 7, 3, 7, 0},     {1, 1, 1, 1, 1, 1},
  };
  for (const auto& c : cases) {
    const WindowSums sums(window(c.horizAvg, c.vertAvg), c.frames, c.rows);
    EXPECT_TRUE(sums.allocated());
    EXPECT_EQ(sums.groups(), c.groups);
    EXPECT_EQ(sums.rowGroups(), c.rowGroups);
    EXPECT_EQ(sums.vertexCount(), static_cast<long long>(c.groups) * c.rowGroups);
  }
  const WindowSums tooMany(window(1, 1), INT_MAX, INT_MAX);
  EXPECT_FALSE(tooMany.allocated());
}
