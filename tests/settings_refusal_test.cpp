// The tools' refusal of scanner settings no scanner can have, run as a user
// runs them: each refused before any work with exit status 2 and one line
// that names the setting and quotes its argument, nothing written; an
// ORIENTATION other than 90 and 0 only said, the camera taken as upright.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/message_text.h"
#include "tests/test_support.h"
#include "toolkit/option_numbers.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

struct Tool {
  const char* name;
  std::string binary;
  std::vector<std::string> options;  // what goes before the eight settings
};

std::vector<Tool> tools() {
  std::vector<Tool> all = {
      {"quorvellintax-mesh", QUORVELLINTAX_MESH_BINARY, {"-o", "mesh.ply"}},
      {"quorvellintax-synth", QUORVELLINTAX_SYNTH_BINARY, {"--out", "scan"}},
  };
#ifdef QUORVELLINTAX_CALIBRATE_BINARY
  all.push_back(
      {"quorvellintax-calibrate", QUORVELLINTAX_CALIBRATE_BINARY, {"--box", "0.1x0.1x0.1"}});
#endif
  return all;
}

const char* const kNames[] = {"", "HFOV", "DISTANCE", "LASER_OFFSET"};

std::vector<std::string> withSetting(const Tool& tool, size_t position, const std::string& text) {
  std::vector<std::string> args = tool.options;
  std::vector<std::string> eight = {"50", "0.3", "45", "2", "2", "1", "1", "0"};
  eight[position - 1] = text;
  args.insert(args.end(), eight.begin(), eight.end());
  return args;
}

}  // namespace

TEST(SettingsRefusal, GeometryNoScannerHasIsRefusedBeforeAnyWork) {
  const std::vector<std::string> texts = {"nan", "inf", "1e308", "-50", "0", "180", "abc", "0,3"};
  for (const Tool& tool : tools()) {
    for (size_t position = 1; position <= 3; ++position) {
      for (const std::string& text : texts) {
        // A camera 180 units from the axis is a scanner's.
        if (position == 2 && text == "180") continue;
        TempDir dir;
        const RunResult run = runBinary(tool.binary, dir.path(), withSetting(tool, position, text));
        const std::string what =
            std::string(tool.name) + " argument " + std::to_string(position) + " " + text;
        EXPECT_EQ(run.exitStatus, 2) << what << ": " << run.err;
        const std::string start = std::string(tool.name) + ": " + kNames[position] + " must be ";
        EXPECT_EQ(run.err.substr(0, start.size()), start) << what << ": " << run.err;
        const std::string argument =
            ", but argument " + std::to_string(position) + " is " + quotedText(text) + "\n";
        EXPECT_NE(run.err.find(argument), std::string::npos) << what << ": " << run.err;
        EXPECT_EQ(run.out, "") << what;
        EXPECT_TRUE(filesIn(dir.path()).empty()) << what;
      }
    }
  }
}

TEST(SettingsRefusal, CountsWithTextAfterTheirNumberAreRefused) {
  for (const Tool& tool : tools()) {
    TempDir dir;
    const RunResult run = runBinary(tool.binary, dir.path(), withSetting(tool, 4, "1.5"));
    EXPECT_EQ(run.exitStatus, 2) << tool.name;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
              std::string(tool.name) +
                  ": HORIZ_AVG must be a number and nothing else, but argument 4 is \"1.5\"\n");
    EXPECT_TRUE(filesIn(dir.path()).empty()) << tool.name;
  }
}

// The mesh tool in a directory without frames gets as far as looking for
// them: the settings passed.
TEST(SettingsRefusal, OtherOrientationIsTakenAsUprightWithAWord) {
  TempDir dir;
  const Tool mesh = tools()[0];
  std::vector<std::string> args = mesh.options;
  for (const char* word : {"50", "0.3", "45", "2", "2", "1", "1", "45"}) args.push_back(word);
  const RunResult run = runBinary(mesh.binary, dir.path(), args);
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
            "quorvellintax-mesh: ORIENTATION must be 90 or 0, but argument 8 is \"45\": the "
            "camera is taken as upright\n");
  EXPECT_NE(run.err.find("no frames"), std::string::npos) << run.err;
}

TEST(ScannerSettings, ChecksWhatItReads) {
  ScanSettings settings = defaultScanSettings();
  std::string error;
  EXPECT_TRUE(scannerSettings({"tool"}, "tool", &settings, &error)) << error;
  EXPECT_FALSE(scannerSettings({"tool", "50", "0.3", "45"}, "tool", &settings, &error));
  EXPECT_EQ(error, "give all eight settings or none, not 3");

  // A laser beyond a right angle is on the camera's other side.
  CaptureStderr();
  EXPECT_TRUE(scannerSettings({"tool", "60", "0.5", "135", "1", "3", "2", "2", "upright"}, "tool",
                              &settings, &error))
      << error;
  EXPECT_EQ(GetCapturedStderr(),
            "tool: ORIENTATION must be 90 or 0, but argument 8 is \"upright\": the camera is "
            "taken as upright\n");
  EXPECT_EQ(settings.LASER_OFFSET, 135.0f);
  EXPECT_EQ(settings.CAMERA_HFOV, 60.0f);

  // The count's refusal comes first, as the program gives it.
  EXPECT_FALSE(scannerSettings({"tool", "nan", "0.3", "45", "0", "2", "1", "1", "0"}, "tool",
                               &settings, &error));
  EXPECT_EQ(error, "HORIZ_AVG must be at least 1, but argument 4 is \"0\"");
  // A camera file's placing leaves the geometry and the orientation unused;
  // the counts and the numbers' text are checked all the same.
  CaptureStderr();
  EXPECT_TRUE(scannerSettings({"tool", "0", "0", "0", "1", "3", "2", "2", "45"}, "tool", &settings,
                              &error, false))
      << error;
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(settings.VERT_AVG, 3);
  EXPECT_FALSE(scannerSettings({"tool", "50", "0,3", "45", "2", "2", "1", "1", "0"}, "tool",
                               &settings, &error, false));
  EXPECT_EQ(error, "DISTANCE must be a number and nothing else, but argument 2 is \"0,3\"");
  // Settings held from elsewhere are checked too.
  settings = defaultScanSettings();
  settings.CAMERA_DISTANCE = -1;
  EXPECT_FALSE(scannerSettings({"tool"}, "tool", &settings, &error));
  EXPECT_EQ(error, "DISTANCE must be a finite distance above 0, but is -1");
}
