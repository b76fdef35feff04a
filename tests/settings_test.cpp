/*
 * Runs parseSettings on prepared command lines and compares the global settings it writes with
 * expected values. parse() builds the argument array, captures stderr and returns the error text;
 * current() then copies the globals into a Values for expectValues to compare. Since the globals
 * outlive each call, the tests that parse use the ParseSettings fixture, which puts the defaults
 * back before and after each one.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Filled by position in current(), kDefaults and the case tables, so swapping two fields of one
// type would still compile. The vertical field of view is no argument of its own, and the
// orientation shows only through hfov and vfov.
struct Values {
  float hfov, vfov, distance, offset;
  int horizAvg, vertAvg, frameSkip, pointSkip;
};

Values current() {
  return {CAMERA_HFOV, CAMERA_VFOV, CAMERA_DISTANCE, LASER_OFFSET,
          HORIZ_AVG,   VERT_AVG,    FRAME_SKIP,      POINT_SKIP};
}

const Values kDefaults = {50, 40, 0.3f, 45, 2, 2, 1, 1};

// Compares floats exactly, which also lets infinities match: a tolerance check would subtract them
// and get NaN.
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

// Every test starts from the compiled-in defaults and leaves them behind.
class ParseSettings : public testing::Test {
 protected:
  void SetUp() override { restore(); }
  void TearDown() override { restore(); }
  static void restore() {
    CAMERA_HFOV = 50;
    // Set separately because assigning the horizontal field does not recompute this one: 50 x 4 /
    // 5 = 40.
    CAMERA_VFOV = 40;
    CAMERA_DISTANCE = 0.3f;
    LASER_OFFSET = 45;
    HORIZ_AVG = VERT_AVG = 2;
    FRAME_SKIP = POINT_SKIP = 1;
  }
  // Parses {"quorvellintax", args...}; returns the error text ("" on success).
  static std::string parse(const std::vector<std::string>& args, std::string* stderrText) {
    // The program name takes slot 0, so eight arguments make a count of nine. The pointers borrow
    // the strings in args, which must live until parseSettings returns.
    std::vector<const char*> argv = {"quorvellintax"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::string error;
    CaptureStderr();
    const bool ok = parseSettings(static_cast<int>(argv.size()), argv.data(), &error);
    *stderrText = GetCapturedStderr();
    // Ties the result to the error text, so callers need to check only the text.
    EXPECT_EQ(ok, error.empty());
    return error;
  }
};

}  // namespace

// A plain TEST on purpose: the fixture's SetUp would overwrite the values left by static
// initialisation and hide a wrong one.
TEST(Settings, StaticDefaultsDeriveVerticalFieldOfView) {
  // Nothing in this test binary has changed the settings before this test.
  expectValues(current(), kDefaults, "static initialisation");
}

TEST_F(ParseSettings, OtherArgumentCountsKeepDefaults) {
  // "7" is a readable number in every position, so parsing despite a wrong count would show up as
  // changed settings.
  for (size_t count : {0, 1, 7, 9}) {
    std::string said;
    EXPECT_EQ(parse(std::vector<std::string>(count, "7"), &said), "");
    EXPECT_EQ(said, "Use default value\n") << count << " arguments";
    expectValues(current(), kDefaults, std::to_string(count) + " arguments");
  }
}

TEST_F(ParseSettings, EightArgumentsArePositional) {
  struct Case {
    std::vector<std::string> args;
    // Without the turn, vfov is hfov x 4 / 5, so 60 gives 48; with "90" the two swap, and 50 and
    // 40 become 40 and 50. The count 4294967297 is 2^32 + 1: cut to 32 bits it would be 1, so
    // INT_MAX proves the clamp.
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
    // Quotes keep the leading space of " 90" visible in a failure message.
    for (const std::string& arg : c.args) label += "'" + arg + "' ";
    EXPECT_EQ(parse(c.args, &said), "") << label;
    EXPECT_EQ(said, "") << label;
    expectValues(current(), c.want, label);
  }
}

TEST_F(ParseSettings, RefusesCountsBelowOne) {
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
    // The message quotes the argument as typed, not the number read from it: "none" reads as 0 but
    // is reported as "none".
    EXPECT_EQ(parse(c.args, &said), c.error);
    EXPECT_EQ(said, "");
  }
}
