// Tests of the synthesiser's command line: the one table of option names
// that both the check of a name and the parsing of its value use, and the
// tool's name in its notes taken from the caller, not from argv[0].
#include "aids/synth/synth_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// Parses the words of `commandLine` after an argv[0] of `argv0`.
bool parse(const char* program, const std::string& argv0, const std::string& commandLine,
           SynthOptions* options, std::string* error) {
  std::vector<std::string> all = words(commandLine);
  all.insert(all.begin(), argv0);
  std::vector<const char*> argv;
  for (const std::string& word : all) argv.push_back(word.c_str());
  return parseSynthOptions(program, static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(SynthOptions, RefusesUnknownNamesAndMissingValues) {
  struct Case {
    const char* commandLine;
    const char* error;  // empty: taken
  } cases[] = {
      {"--object box --frames 3 --out d", ""},
      {"--camera pinhole --k1 0.1 --board-offset 0.05 --out d", ""},
      {"--teapot 1", "unknown option \"--teapot\""},
      {"--frames 3 --teapot", "unknown option \"--teapot\""},
      {"--camera-heights 0.1", "unknown option \"--camera-heights\""},
      {"--out", "option --out needs a value"},
      {"--frames 3 --k1", "option --k1 needs a value"},
      {"--frames x", "bad value \"x\" for --frames"},
      {"--camera pinhole --tilt 90", "bad value \"90\" for --tilt"},
      {"--k1 0.1", "the pinhole camera's options and --object chessboard need --camera pinhole"},
      {"--out -h --frames 2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    SynthOptions options;
    std::string error;
    EXPECT_EQ(parse("quorvellintax-synth", "quorvellintax-synth", c.commandLine, &options, &error),
              *c.error == '\0');
    EXPECT_EQ(error, c.error);
  }
}

TEST(SynthOptions, ValuesReachTheirFields) {
  SynthOptions options;
  std::string error;
  ASSERT_TRUE(parse("quorvellintax-synth", "s",
                    "--camera pinhole --object box --frames 7 --size 96x64 --k2 -0.5 --out dir",
                    &options, &error))
      << error;
  EXPECT_TRUE(options.camera == CameraKind::kPinhole);
  EXPECT_TRUE(options.shape.kind == ShapeKind::kBox);
  EXPECT_EQ(options.geometry.frames, 7);
  EXPECT_EQ(options.geometry.width, 96);
  EXPECT_EQ(options.geometry.height, 64);
  EXPECT_EQ(options.pinhole.k2, -0.5);
  EXPECT_EQ(options.outDir, "dir");
}

// The note on an ORIENTATION taken as upright names the tool the caller
// gives, whatever argv[0] is (a path, a link of another name).
TEST(SynthOptions, NotesNameTheGivenTool) {
  struct Case {
    const char* program;
    const char* argv0;
  } cases[] = {
      {"quorvellintax-synth", "/usr/local/bin/quorvellintax-accuracy"},
      {"quorvellintax-accuracy", "./accuracy"},
      {"quorvellintax-accuracy", "/opt/q/quorvellintax-synth"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv0);
    SynthOptions options;
    std::string error;
    testing::internal::CaptureStderr();
    const bool parsed =
        parse(c.program, c.argv0, "--frames 4 55 0.3 40 1 2 2 1 7", &options, &error);
    const std::string note = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(parsed) << error;
    EXPECT_EQ(note.rfind(std::string(c.program) + ": ", 0), 0u) << note;
    EXPECT_EQ(note.find('\n'), note.size() - 1) << note;
  }
}

}  // namespace
