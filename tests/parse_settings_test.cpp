#include "scan/parse_settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "scan/degrees.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

struct Values {
  float hfov, vfov, distance, offset;
  int horizAvg, vertAvg, frameSkip, pointSkip;
};

Values valuesOf(const ScanSettings& s) {
  return {s.CAMERA_HFOV, s.CAMERA_VFOV, s.CAMERA_DISTANCE, s.LASER_OFFSET,
          s.HORIZ_AVG,   s.VERT_AVG,    s.FRAME_SKIP,      s.POINT_SKIP};
}

const Values kDefaults = {50, 40, 0.3f, 45, 2, 2, 1, 1};

void expectValues(const Values& got, const Values& want, const std::string& what) {
  EXPECT_EQ(got.hfov, want.hfov) << what;
  EXPECT_EQ(got.vfov, want.vfov) << what;
  EXPECT_EQ(got.distance, want.distance) << what;
  EXPECT_EQ(got.offset, want.offset) << what;
  EXPECT_EQ(got.horizAvg, want.horizAvg) << what;
  EXPECT_EQ(got.vertAvg, want.vertAvg) << what;
  EXPECT_EQ(got.frameSkip, want.frameSkip) << what;
  EXPECT_EQ(got.pointSkip, want.pointSkip) << what;
}

// Parses {"quorvellintax", args...}; what it wrote to standard error goes
// to *stderrText.
ParsedSettings parse(const std::vector<std::string>& args, std::string* stderrText) {
  std::vector<const char*> argv = {"quorvellintax"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  CaptureStderr();
  const ParsedSettings parsed = parseSettings(static_cast<int>(argv.size()), argv.data());
  *stderrText = GetCapturedStderr();
  return parsed;
}

}  // namespace

TEST(ScanSettings, DefaultsDeriveVerticalFieldOfView) {
  expectValues(valuesOf(defaultScanSettings()), kDefaults, "defaults");
}

TEST(ScanSettings, DerivedValuesFollowTheSettings) {
  // The half angle is the arc tangent of the float radian value; the window
  // size a float of the integer product, also where an int would overflow.
  for (const bool turned : {false, true}) {
    const ScanSettings s = makeScanSettings(62.5f, 0.3f, 45, 3, 4, 1, 1, turned);
    EXPECT_EQ(s.halfVfovAngle, std::atan(static_cast<double>(s.CAMERA_VFOV * DEG_TO_RAD / 2)));
    EXPECT_EQ(s.windowPoints, 12.0f);
  }
  EXPECT_EQ(makeScanSettings(50, 0.3f, 45, INT_MAX, INT_MAX, 1, 1, false).windowPoints,
            static_cast<float>(static_cast<long long>(INT_MAX) * INT_MAX));
}

TEST(ParseSettings, OtherArgumentCountsKeepDefaults) {
  for (size_t count : {0, 1, 7, 9}) {
    std::string said;
    const ParsedSettings parsed = parse(std::vector<std::string>(count, "7"), &said);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(said, "Use default value\n") << count << " arguments";
    expectValues(valuesOf(parsed.settings), kDefaults, std::to_string(count) + " arguments");
  }
}

TEST(ParseSettings, EightArgumentsArePositional) {
  struct Case {
    std::vector<std::string> args;
    Values want;
  } cases[] = {
      {{"60", "0.5", "30", "3", "4", "5", "6", "0"}, {60, 48, 0.5f, 30, 3, 4, 5, 6}},
      // Only the exact text "90" turns the camera.
      {{"50", "0.3", "45", "2", "2", "1", "1", "90"}, {40, 50, 0.3f, 45, 2, 2, 1, 1}},
      {{"60", "0.3", "45", "2", "2", "1", "1", "090"}, {60, 48, 0.3f, 45, 2, 2, 1, 1}},
      {{"60", "0.3", "45", "2", "2", "1", "1", "90.0"}, {60, 48, 0.3f, 45, 2, 2, 1, 1}},
      {{"60", "0.3", "45", "2", "2", "1", "1", " 90"}, {60, 48, 0.3f, 45, 2, 2, 1, 1}},
      // atof and atol: leading white space, the longest numeric prefix, 0 for
      // none (a float may be 0).
      {{" 55.5deg", "3e-1", "abc", "  7x", "+2", "1.9", "010", "0"},
       {55.5f, 55.5f * 4 / 5, 0.3f, 0, 7, 2, 1, 10}},
      // Integers beyond 32 bits clamp, the same on every target.
      {{"50", "0.3", "45", "99999999999", "4294967297", "1", "1", "0"},
       {50, 40, 0.3f, 45, INT_MAX, INT_MAX, 1, 1}},
      // Floats beyond the float range become infinite.
      {{"1e39", "-1e300", "45", "2", "2", "1", "1", "0"},
       {INFINITY, INFINITY, -INFINITY, 45, 2, 2, 1, 1}},
  };
  for (const Case& c : cases) {
    std::string said;
    std::string label;
    for (const std::string& arg : c.args) label += "'" + arg + "' ";
    const ParsedSettings parsed = parse(c.args, &said);
    EXPECT_EQ(parsed.error, "") << label;
    EXPECT_EQ(said, "") << label;
    expectValues(valuesOf(parsed.settings), c.want, label);
  }
}

TEST(ParseSettings, RefusesCountsBelowOne) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"50", "0.3", "45", "0", "2", "1", "1", "0"},
       "HORIZ_AVG must be at least 1, but argument 4 is \"0\""},
      {{"50", "0.3", "45", "2", "-3", "1", "1", "0"},
       "VERT_AVG must be at least 1, but argument 5 is \"-3\""},
      {{"50", "0.3", "45", "2", "2", "none", "1", "0"},
       "FRAME_SKIP must be at least 1, but argument 6 is \"none\""},
      {{"50", "0.3", "45", "2", "2", "1", "-99999999999", "0"},
       "POINT_SKIP must be at least 1, but argument 7 is \"-99999999999\""},
      // The first bad one is named.
      {{"50", "0.3", "45", "2", "0", "0", "0", "0"},
       "VERT_AVG must be at least 1, but argument 5 is \"0\""},
  };
  for (const Case& c : cases) {
    std::string said;
    EXPECT_EQ(parse(c.args, &said).error, c.error);
    EXPECT_EQ(said, "");
  }
}
