/*
 * Checks how eight positional command-line arguments become scan settings, and which of them draw
 * complaints. Most tests build an argv from strings and run it through parseSettings with standard
 * error captured, then compare the resulting settings, the error text and the output exactly. The
 * settings check comes second: it takes the same argv together with the parsed settings, since it
 * judges both the text typed and the value read from it. Parsing itself is lenient about text such
 * as "abc" or "2x", so the stricter complaints are tested on the check alone.
 */
#include "scan/parse_settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "scan/degrees.h"
#include "scan/settings_check.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

struct Values {
  float hfov, vfov, distance, offset;
  int horizAvg, vertAvg, frameSkip, pointSkip;
};

// The order here must follow the fields of Values: neighbouring members share a type, so a swapped
// pair would still compile and compare the wrong settings.
Values valuesOf(const ScanSettings& s) {
  return {s.CAMERA_HFOV, s.CAMERA_VFOV, s.CAMERA_DISTANCE, s.LASER_OFFSET,
          s.HORIZ_AVG,   s.VERT_AVG,    s.FRAME_SKIP,      s.POINT_SKIP};
}

// The vertical field of view is four fifths of the horizontal one: 50 * 4 / 5 = 40.
const Values kDefaults = {50, 40, 0.3f, 45, 2, 2, 1, 1};

// Compares floats exactly. Infinities pass, as they equal themselves, but an expected NaN would
// fail even against NaN.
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
  // Element 0 stands for the program name, so argument n sits at argv[n], the number the error
  // messages quote.
  std::vector<const char*> argv = {"quorvellintax"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  // GoogleTest allows one capture of standard error at a time, so each one is closed before this
  // helper returns.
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
    // The other field of view is 62.5 * 4 / 5 = 50, so CAMERA_VFOV is 50 upright and 62.5 turned,
    // and the half angle has to follow it. The window is 3 * 4 = 12 points either way.
    const ScanSettings s = makeScanSettings(62.5f, 0.3f, 45, 3, 4, 1, 1, turned);
    EXPECT_EQ(s.halfVfovAngle, std::atan(static_cast<double>(s.CAMERA_VFOV * DEG_TO_RAD / 2)));
    EXPECT_EQ(s.windowPoints, 12.0f);
  }
  // INT_MAX squared is about 4.6e18, which fits a long long but not an int; as a float it rounds
  // to 2^62.
  EXPECT_EQ(makeScanSettings(50, 0.3f, 45, INT_MAX, INT_MAX, 1, 1, false).windowPoints,
            static_cast<float>(static_cast<long long>(INT_MAX) * INT_MAX));
}

// Each argument is "7", which differs from every default, so a value taken from a line of the
// wrong length would show. Nine arguments are not cut down to eight.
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
  // In the clamping case 4294967297 is 2^32 + 1: cut to 32 bits it would become a believable 1, so
  // the expected INT_MAX tells clamping from wrapping. "010" must read as decimal 10, not octal 8.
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

// "none" is refused because it reads as 0. The message quotes the argument as typed, not the
// number read, and comes back in the error field while standard error stays empty.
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

namespace {

// The problems of eight arguments as parseSettings reads them.
std::vector<SettingsProblem> problemsOf(const std::vector<std::string>& args) {
  // A second argv is needed because the one inside parse ends with that call. No count is passed
  // to settingsProblems, so args must hold all eight; with another number parse would also fall
  // back to the defaults.
  std::vector<const char*> argv = {"quorvellintax"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::string said;
  const ParsedSettings parsed = parse(args, &said);
  return settingsProblems(argv.data(), parsed.settings);
}

}  // namespace

// These values sit close to the limits or use spellings that must pass: leading white space, a
// plus sign, an exponent, a leading zero.
TEST(SettingsCheck, ScannerSettingsHaveNoProblems) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"50", "0.3", "45", "2", "2", "1", "1", "0"},
           {"50", "0.3", "45", "2", "2", "1", "1", "90"},
           // A laser angle beyond a right angle is a laser on the camera's
           // other side; the law of sines places its points all the same.
           {"179.9", "1e30", "135", "1", "1", "1", "1", "0"},
           {" 60", "+0.5", "1e-3", "+2", "010", "1", "1", "0"},
       }) {
    EXPECT_TRUE(problemsOf(args).empty()) << args[0] << " " << args[1] << " " << args[2];
  }
}

// Puts one bad text at a time into a good line, so exactly one problem may come back. "abc" reads
// as 0, which is also outside the field-of-view range, yet only the complaint about the text is
// expected. "1.5" and "2x" read as 1 and 2, which parseSettings accepts, so the text alone gives
// them away.
TEST(SettingsCheck, EachProblemNamesItsArgument) {
  const std::string good[] = {"50", "0.3", "45", "2", "2", "1", "1", "0"};
  struct Case {
    int position;
    std::string text;
    std::string reason;  // what follows the setting's name
    // The number the parser got from the text, at float precision: hence 0.3f, and INFINITY for
    // 1e308.
    double read;
  } cases[] = {
      {1, "500", " must be a field of view strictly between 0 and 180 degrees", 500},
      {1, "180", " must be a field of view strictly between 0 and 180 degrees", 180},
      {1, "-50", " must be a field of view strictly between 0 and 180 degrees", -50},
      {1, "nan", " must be a field of view strictly between 0 and 180 degrees", NAN},
      {1, "1e308", " must be a field of view strictly between 0 and 180 degrees", INFINITY},
      {1, "abc", " must be a number and nothing else", 0},
      {2, "0,3", " must be a number and nothing else", 0},
      {2, "0.3 ", " must be a number and nothing else", 0.3f},
      {2, "-3", " must be a finite distance above 0", -3},
      {2, "0", " must be a finite distance above 0", 0},
      {2, "inf", " must be a finite distance above 0", INFINITY},
      {2, "1e300", " must be a finite distance above 0", INFINITY},
      {3, "0", " must be an angle strictly between 0 and 180 degrees", 0},
      {3, "180", " must be an angle strictly between 0 and 180 degrees", 180},
      {3, "-nan", " must be an angle strictly between 0 and 180 degrees", NAN},
      {4, "1.5", " must be a number and nothing else", 1},
      {7, "2x", " must be a number and nothing else", 2},
  };
  // The blank first entry lets an argument's position, counted from 1, index the table directly.
  const char* const names[] = {"",          "HFOV",     "DISTANCE",   "LASER_OFFSET",
                               "HORIZ_AVG", "VERT_AVG", "FRAME_SKIP", "POINT_SKIP"};
  for (const Case& c : cases) {
    std::vector<std::string> args(std::begin(good), std::end(good));
    args[static_cast<size_t>(c.position - 1)] = c.text;
    const std::vector<SettingsProblem> problems = problemsOf(args);
    // Must be an ASSERT, since the lines below read problems[0].
    ASSERT_EQ(problems.size(), 1u) << c.text;
    EXPECT_EQ(problems[0].position, c.position) << c.text;
    EXPECT_EQ(problems[0].reason, names[c.position] + c.reason + ", but argument " +
                                      std::to_string(c.position) + " is \"" + c.text + "\"");
    EXPECT_FALSE(problems[0].upright) << c.text;
    // NaN is unequal to itself, so EXPECT_EQ could not check it.
    if (std::isnan(c.read)) {
      EXPECT_TRUE(std::isnan(problems[0].valueRead)) << c.text;
    } else {
      EXPECT_EQ(problems[0].valueRead, c.read) << c.text;
    }
  }
}

// Only this kind of problem sets the upright flag; the test above expects it false for arguments 1
// to 7.
TEST(SettingsCheck, OrientationOtherThanTheTwoIsTakenAsUpright) {
  for (const char* text : {"45", "090", "", "upright"}) {
    const std::vector<SettingsProblem> problems =
        problemsOf({"50", "0.3", "45", "2", "2", "1", "1", text});
    ASSERT_EQ(problems.size(), 1u) << text;
    EXPECT_TRUE(problems[0].upright);
    EXPECT_EQ(problems[0].reason, "ORIENTATION must be 90 or 0, but argument 8 is \"" +
                                      std::string(text) + "\": the camera is taken as upright");
  }
}

TEST(SettingsCheck, EveryArgumentAtMostOnceInOrder) {
  // A turned camera's first argument is its vertical field of view.
  const std::vector<SettingsProblem> problems =
      problemsOf({"0", "0", "0", "2", "2", "1", "1", "9\n0"});
  ASSERT_EQ(problems.size(), 4u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(problems[i].position, static_cast<int>(i + 1));
  // The line break inside the argument is quoted as a backslash and an n, which keeps the message
  // on one line.
  EXPECT_EQ(problems[3].reason,
            "ORIENTATION must be 90 or 0, but argument 8 is \"9\\n0\": the camera is taken as "
            "upright");
  // Turned, 200 is the vertical field of view and the horizontal one is 160, within range. A check
  // of CAMERA_HFOV alone would miss it, and reporting both fields would give two problems.
  EXPECT_EQ(problemsOf({"200", "0.3", "45", "2", "2", "1", "1", "90"}).size(), 1u);
}

// geometryProblem sees only the settings, with no argument text, so its message ends in the value
// held. An empty string means no problem.
TEST(SettingsCheck, GeometryAsHeld) {
  EXPECT_EQ(geometryProblem(defaultScanSettings()), "");
  EXPECT_EQ(geometryProblem(makeScanSettings(50, -3, 45, 2, 2, 1, 1, false)),
            "DISTANCE must be a finite distance above 0, but is -3");
  EXPECT_EQ(geometryProblem(makeScanSettings(50, 0.3f, 90, 2, 2, 1, 1, false)), "");
  EXPECT_EQ(geometryProblem(makeScanSettings(50, 0.3f, 180, 2, 2, 1, 1, false)),
            "LASER_OFFSET must be an angle strictly between 0 and 180 degrees, but is 180");
  // NaN fails every ordered comparison, so the range test must refuse whatever is not inside the
  // range instead of looking for values outside it.
  EXPECT_EQ(geometryProblem(makeScanSettings(NAN, 0.3f, 45, 2, 2, 1, 1, true)),
            "HFOV must be a field of view strictly between 0 and 180 degrees, but is nan");
}
