// End-to-end tests: the real quorvellintax binary on JPEG frames written into a
// temporary directory, checked on standard output, standard error and exit
// status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/frame_names.h"
#include "scan/message_text.h"
#include "tests/test_support.h"

namespace {

std::string header(int vertices) { return plyHeader(vertices); }

std::string laserName(int number) { return laserImageName(number); }
std::string colorName(int number) { return colorImageName(number); }

// The small scans of the golden tests: 16 pixels wide laser frames whose
// stripe in row y of frame f is at column (4y + f) mod 16, and color frames of
// a uniform grey 40 (f + 1), which JPEG keeps exactly.
void writeGoldenScan(const TempDir& dir, int frames, int rows = 4) {
  for (int f = 0; f < frames; ++f) {
    std::vector<int> columns;
    for (int y = 0; y < rows; ++y) columns.push_back((4 * y + f) % 16);
    writeFrame(dir.file(laserName(f)), 16, rows, stripeRaster(16, columns));
    const unsigned char grey = static_cast<unsigned char>(40 * (f + 1));
    writeFrame(dir.file(colorName(f)), 16, rows, solidRaster(16, rows, grey, grey, grey));
  }
}

// A plain frame pair: laser stripe at column `column` in every row.
void writeFramePair(const TempDir& dir, int number, int width, int height, int column = 1) {
  writeFrame(dir.file(laserName(number)), width, height,
             stripeRaster(width, std::vector<int>(height, column)));
  writeFrame(dir.file(colorName(number)), width, height, solidRaster(width, height, 128, 128, 128));
}

// What discovery says for frames 0 .. count - 1 present, and the frame loop's
// progress lines after it.
std::string discoveryText(int count, int step = 1) {
  std::string text;
  for (int n = 0; n <= count; ++n) text += "Checking " + laserName(n * step) + "\r";
  return text + "\nProcessing " + std::to_string(count) + " frames...\n";
}

// The progress lines of frames from .. to - 1 of a run of `total` frames.
std::string progressLines(int from, int to, int total, int step = 1) {
  std::string text;
  for (int i = from; i < to; ++i) {
    text += "Processing frame " + std::to_string(i) + "/" + std::to_string(total) + " '" +
            laserName(i * step) + "'\r";
  }
  return text;
}

std::string progressText(int total, int step = 1) { return progressLines(0, total, total, step); }

// The golden scan's clouds, worked out apart from the program from the stripe columns and
// grey levels: the signs of the zeros and the last digits follow from the
// shortened degree factor and the float steps.
const char kGoldenOnePoint[] =
    "0.000000 0.134922 0.000000 0.000000 0.134922 0.000000 40 40 40\n"
    "0.000000 0.076989 0.050376 0.000000 0.076989 0.000000 40 40 40\n"
    "0.000000 0.000000 0.100753 0.000000 0.000000 0.000000 40 40 40\n"
    "0.000000 -0.120848 0.151129 0.000000 -0.120848 0.000000 40 40 40\n"
    "0.121540 0.000000 0.000000 0.121540 0.000000 0.000000 80 80 80\n"
    "0.060120 0.000000 0.050376 0.060120 0.000000 0.000000 80 80 80\n"
    "-0.024501 -0.000000 0.100753 -0.024501 -0.000000 0.000000 80 80 80\n"
    "-0.164725 -0.000000 0.151129 -0.164725 -0.000000 0.000000 80 80 80\n"
    "0.000000 -0.107520 0.000000 0.000000 -0.107520 0.000000 120 120 120\n"
    "0.000000 -0.041878 0.050376 0.000000 -0.041878 0.000000 120 120 120\n"
    "-0.000000 0.052179 0.100753 -0.000000 0.052179 0.000000 120 120 120\n"
    "-0.000001 0.218028 0.151129 -0.000001 0.218028 0.000000 120 120 120\n"
    "-0.092724 -0.000000 0.000000 -0.092724 -0.000000 0.000000 160 160 160\n"
    "-0.021964 -0.000000 0.050376 -0.021964 -0.000000 0.000000 160 160 160\n"
    "0.083898 0.000000 0.100753 0.083898 0.000000 0.000000 160 160 160\n"
    "0.284602 0.000001 0.151129 0.284602 0.000001 0.000000 160 160 160\n";

const char kGoldenDefault[] =
    "0.045415 0.052978 0.025188 0.045415 0.052978 0.000000 60 60 60\n"
    "-0.047306 -0.030212 0.125941 -0.047306 -0.030212 0.000000 60 60 60\n"
    "-0.028672 -0.037350 0.025188 -0.028672 -0.037350 0.000000 140 140 140\n"
    "0.092125 0.067552 0.125941 0.092125 0.067552 0.000000 140 140 140\n";

const char kGoldenTurnedCamera[] =
    "0.037765 0.044202 0.030857 0.037765 0.044202 0.000000 60 60 60\n"
    "-0.035054 -0.022706 0.154286 -0.035054 -0.022706 0.000000 60 60 60\n"
    "-0.023684 -0.030947 0.030857 -0.023684 -0.030947 0.000000 140 140 140\n"
    "0.064923 0.048992 0.154286 0.064923 0.048992 0.000000 140 140 140\n";

// Six frames of 12 rows: 3 x 3 windows over every second row, with another
// camera and laser geometry.
const char kGoldenNinePointWindows[] =
    "0.035501 0.032837 0.033056 0.035501 0.032837 0.000000 80 80 80\n"
    "0.004993 0.019175 0.132225 0.004993 0.019175 0.000000 80 80 80\n"
    "0.008830 -0.015262 0.033056 0.008830 -0.015262 0.000000 200 200 200\n"
    "0.058516 0.003552 0.132225 0.058516 0.003552 0.000000 200 200 200\n";

// Six frames of 12 rows: 2 x 1 windows over every third row, camera turned.
const char kGoldenEveryThirdRowTurned[] =
    "0.065635 0.121059 0.000000 0.065635 0.121059 0.000000 60 60 60\n"
    "-0.105122 -0.147996 0.074839 -0.105122 -0.147996 0.000000 60 60 60\n"
    "-0.014604 -0.008432 0.149679 -0.014604 -0.008432 0.000000 60 60 60\n"
    "0.034025 0.069360 0.224518 0.034025 0.069360 0.000000 60 60 60\n"
    "0.058740 -0.093090 0.000000 0.058740 -0.093090 0.000000 140 140 140\n"
    "-0.142365 0.302738 0.074839 -0.142365 0.302738 0.000000 140 140 140\n"
    "-0.031566 0.077775 0.149679 -0.031566 0.077775 0.000000 140 140 140\n"
    "0.023992 -0.028567 0.224518 0.023992 -0.028567 0.000000 140 140 140\n"
    "-0.077080 -0.005214 0.000000 -0.077080 -0.005214 0.000000 220 220 220\n"
    "-0.137658 -0.003688 0.074839 -0.137658 -0.003688 0.000000 220 220 220\n"
    "0.180729 -0.017040 0.149679 0.180729 -0.017040 0.000000 220 220 220\n"
    "0.014604 -0.008432 0.224518 0.014604 -0.008432 0.000000 220 220 220\n";

const std::vector<std::string> kOnePointWindows = {"50", "0.3", "45", "1", "1", "1", "1", "0"};

}  // namespace

TEST(EndToEnd, EmptyDirectoryWritesEmptyCloud) {
  TempDir dir;
  const RunResult run = runProgram(dir.path(), {});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, header(0));
  // Today's lines first; the line that says why the cloud is empty follows
  // them (AddedLinesFollowTheRunsOwn).
  const std::string own =
      "Use default value\nChecking 00000000.jpg\r\nProcessing 0 frames...\n"
      "\nOutputting...\n";
  EXPECT_EQ(run.err.substr(0, own.size()), own);
}

TEST(EndToEnd, GoldenScanWithOnePointWindows) {
  TempDir dir;
  writeGoldenScan(dir, 4);
  const RunResult run = runProgram(dir.path(), kOnePointWindows);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, discoveryText(4) + progressText(4) + "\nOutputting...\n");
  EXPECT_EQ(run.out, header(16) + kGoldenOnePoint);
}

TEST(EndToEnd, GoldenScanWithDefaultSettings) {
  TempDir dir;
  writeGoldenScan(dir, 4);
  const RunResult run = runProgram(dir.path(), {});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err,
            "Use default value\n" + discoveryText(4) + progressText(4) + "\nOutputting...\n");
  EXPECT_EQ(run.out, header(4) + kGoldenDefault);
}

TEST(EndToEnd, GoldenScanWithTurnedCamera) {
  TempDir dir;
  writeGoldenScan(dir, 4);
  const RunResult run = runProgram(dir.path(), {"50", "0.3", "45", "2", "2", "1", "1", "90"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, header(4) + kGoldenTurnedCamera);
}

TEST(EndToEnd, GoldenScanWithOtherGeometryAndWindows) {
  TempDir dir;
  writeGoldenScan(dir, 6, 12);
  const RunResult nine = runProgram(dir.path(), {"60", "0.25", "40", "3", "3", "1", "2", "0"});
  EXPECT_EQ(nine.exitStatus, 0);
  EXPECT_EQ(nine.out, header(4) + kGoldenNinePointWindows);
  const RunResult turned = runProgram(dir.path(), {"45", "0.4", "30", "2", "1", "1", "3", "90"});
  EXPECT_EQ(turned.exitStatus, 0);
  EXPECT_EQ(turned.out, header(12) + kGoldenEveryThirdRowTurned);
}

TEST(EndToEnd, DiscoveryStopsAtFirstGap) {
  TempDir dir;
  for (int number : {0, 1, 2, 4}) writeFramePair(dir, number, 8, 4);
  const RunResult run = runProgram(dir.path(), {});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err,
            "Use default value\n" + discoveryText(3) + progressText(3) + "\nOutputting...\n");
  EXPECT_EQ(run.out.substr(0, header(2).size()), header(2));  // 1 frame group x 2 row groups
}

TEST(EndToEnd, FrameSkipNumbersTheFiles) {
  TempDir dir;
  for (int number : {0, 5, 10}) writeFramePair(dir, number, 8, 2);
  // Frame 2 is 00000010.jpg with its colour from a00000010.jpg: make that
  // colour distinct and see it in the last vertex.
  writeFrame(dir.file(colorName(10)), 8, 2, solidRaster(8, 2, 200, 200, 200));
  const RunResult run = runProgram(dir.path(), {"50", "0.3", "45", "1", "2", "5", "1", "0"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, discoveryText(3, 5) + progressText(3, 5) + "\nOutputting...\n");
  ASSERT_EQ(run.out.substr(0, header(3).size()), header(3));
  EXPECT_NE(run.out.find(" 0.000000 200 200 200\n"), std::string::npos) << run.out;
}

TEST(EndToEnd, FrameNumbersBeyondEightDigitsAndTheIntRange) {
  TempDir dir;
  for (int number : {0, 1000000000, 2000000000}) writeFramePair(dir, number, 8, 2);
  // The next number, 3000000000, is beyond the int range: discovery ends.
  const RunResult run =
      runProgram(dir.path(), {"50", "0.3", "45", "1", "1", "1000000000", "1", "0"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err,
            "Checking 00000000.jpg\rChecking 1000000000.jpg\rChecking 2000000000.jpg\r"
            "\nProcessing 3 frames...\n" +
                progressText(3, 1000000000) + "\nOutputting...\n");
  EXPECT_EQ(run.out.substr(0, header(6).size()), header(6));
}

TEST(EndToEnd, WrongArgumentCountUsesDefaults) {
  TempDir dir;
  for (size_t count : {1, 7, 9}) {
    const RunResult run = runProgram(dir.path(), std::vector<std::string>(count, "0"));
    EXPECT_EQ(run.exitStatus, 0) << count;
    EXPECT_EQ(run.err.substr(0, 18), "Use default value\n") << count;
    EXPECT_EQ(run.out, header(0)) << count;
  }
}

// A lone --help, -h or --version answers on standard output and reads no
// frame, even in a scan directory; other single arguments still mean the
// defaults (above).
TEST(EndToEnd, HelpAndVersionAnswerWithoutScanning) {
  TempDir dir;
  writeFramePair(dir, 0, 8, 2);
  for (const char* question : {"--help", "-h"}) {
    const RunResult run = runProgram(dir.path(), {question});
    EXPECT_EQ(run.exitStatus, 0) << question;
    EXPECT_EQ(run.err, "") << question;
    EXPECT_EQ(run.out.rfind("usage: quorvellintax [HFOV DISTANCE LASER_OFFSET HORIZ_AVG VERT_AVG "
                            "FRAME_SKIP POINT_SKIP ORIENTATION]\n",
                            0),
              0u)
        << question;
    EXPECT_NE(run.out.find("See quorvellintax(1).\n"), std::string::npos) << question;
  }
  const RunResult version = runProgram(dir.path(), {"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out.rfind("quorvellintax ", 0), 0u);
  EXPECT_EQ(version.out.back(), '\n');
  // Asked with a closed or full standard output, the answer is a failure.
  EXPECT_EQ(runProgram(dir.path(), {"--help"}, "/dev/full").exitStatus, 1);
}

TEST(EndToEnd, RefusesCountSettingsBelowOne) {
  TempDir dir;
  writeFramePair(dir, 0, 8, 2);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"50", "0.3", "45", "0", "2", "1", "1", "0"},
       "quorvellintax: HORIZ_AVG must be at least 1, but argument 4 is \"0\"\n"},
      {{"50", "0.3", "45", "2", "-1", "1", "1", "0"},
       "quorvellintax: VERT_AVG must be at least 1, but argument 5 is \"-1\"\n"},
      {{"50", "0.3", "45", "2", "2", "0", "1", "0"},
       "quorvellintax: FRAME_SKIP must be at least 1, but argument 6 is \"0\"\n"},
      {{"50", "0.3", "45", "2", "2", "1", "x", "0"},
       "quorvellintax: POINT_SKIP must be at least 1, but argument 7 is \"x\"\n"},
      // What the user typed is repeated safely: no line feed or terminal
      // escape reaches standard error.
      {{"50", "0.3", "45", "2", "\n\x1b[2J", "1", "1", "0"},
       "quorvellintax: VERT_AVG must be at least 1, but argument 5 is \"\\n\\x1b[2J\"\n"},
  };
  for (const Case& c : cases) {
    const RunResult run = runProgram(dir.path(), c.args);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(EndToEnd, GrayscaleFramesGiveEmptyCloud) {
  TempDir dir;
  for (int f = 0; f < 2; ++f) {
    writeFrame(dir.file(laserName(f)), 8, 4, std::vector<unsigned char>(32, 200), 1);
    writeFrame(dir.file(colorName(f)), 8, 4, solidRaster(8, 4, 1, 2, 3));
  }
  const RunResult run = runProgram(dir.path(), {});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, header(0));
  EXPECT_EQ(run.err, "Use default value\n" + discoveryText(2) +
                         "Processing frame 0/2 '00000000.jpg'\r"
                         "readJPEG: 00000000.jpg has 1 components?!?\n"
                         "Processing frame 1/2 '00000001.jpg'\r"
                         "readJPEG: 00000001.jpg has 1 components?!?\n"
                         "\nOutputting...\n");
}

TEST(EndToEnd, HeightMismatchStopsTheRun) {
  TempDir dir;
  writeFramePair(dir, 0, 8, 8);
  writeFramePair(dir, 1, 8, 4);
  writeFramePair(dir, 2, 8, 8);
  const RunResult run = runProgram(dir.path(), {});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Use default value\n" + discoveryText(3) + progressLines(0, 2, 3) +
                         "quorvellintax: frame 1 (00000001.jpg) has 4 profile rows but the "
                         "frames before it have 8: \"npoints == -1 || np == npoints\" does not "
                         "hold\n");
}

TEST(EndToEnd, HeightsWithTheSameRowCountAgree) {
  TempDir dir;
  writeFramePair(dir, 0, 8, 480);
  writeFramePair(dir, 1, 8, 481);
  const RunResult run = runProgram(dir.path(), {"50", "0.3", "45", "2", "2", "1", "2", "0"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out.substr(0, header(120).size()), header(120));
}

TEST(EndToEnd, NotAJpegIsFatalAndNamesTheFile) {
  TempDir dir;
  writeFramePair(dir, 0, 8, 4);
  writeText(dir.file(laserName(1)), "GIF89a, not a JPEG\n");
  writeFramePair(dir, 2, 8, 4);
  const RunResult run = runProgram(dir.path(), {});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Use default value\n" + discoveryText(3) + progressLines(0, 2, 3) +
                         "readJPEG: 00000001.jpg: Not a JPEG file: starts with 0x47 0x49\n");
}

TEST(EndToEnd, MissingColourImageKeepsGeometry) {
  TempDir dir;
  writeGoldenScan(dir, 4);
  std::remove(dir.file(colorName(1)).c_str());
  const RunResult run = runProgram(dir.path(), kOnePointWindows);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, discoveryText(4) + progressLines(0, 2, 4) +
                         "readJPEG: No such file or directory\n"
                         "readJPEG: Can't open a00000001.jpg for reading\n" +
                         progressLines(2, 4, 4) + "\nOutputting...\n");
  // Frame 1's points are where they were, in black.
  std::string expected = header(16) + kGoldenOnePoint;
  for (size_t at = 0; (at = expected.find(" 80 80 80\n", at)) != std::string::npos;) {
    expected.replace(at, 10, " 0 0 0\n");
  }
  EXPECT_EQ(run.out, expected);
}

TEST(EndToEnd, OutputErrorIsReported) {
  TempDir dir;
  writeGoldenScan(dir, 4);
  const RunResult run = runProgram(dir.path(), {}, "/dev/full");
  EXPECT_EQ(run.exitStatus, 1);
  const std::string tail =
      "\nOutputting...\nquorvellintax: error writing standard output: "
      "No space left on device\n";
  ASSERT_GE(run.err.size(), tail.size());
  EXPECT_EQ(run.err.substr(run.err.size() - tail.size()), tail);
}

// What a run does not say by its own lines comes after all of them, one line
// each: a scan of no frame or one, an argument count that is not a scan's,
// settings no scanner can have. The cloud and the exit status stay what the
// same run gives without them: the cloud of the reference arguments.
TEST(EndToEnd, AddedLinesFollowTheRunsOwn) {
  struct Case {
    const char* what;
    int frames;  // golden frames written, 0 .. frames - 1
    std::vector<std::string> args;
    std::vector<std::string> reference;  // the run whose cloud this one's is
    int referenceFrames;                 // golden frames in its directory
    std::string ownLines;                // what the run writes before the added lines
    std::string added;                   // the added lines; @ stands for the quoted directory
  };
  const std::string defaults = "Use default value\n";
  const std::string golden = discoveryText(4) + progressText(4) + "\nOutputting...\n";
  const std::vector<std::string> skipPast = {"50", "0.3", "45", "1", "1", "5", "1", "0"};
  const std::string usage =
      "usage: quorvellintax [HFOV DISTANCE LASER_OFFSET HORIZ_AVG VERT_AVG FRAME_SKIP "
      "POINT_SKIP ORIENTATION]\n";
  const std::vector<std::string> none;
  const Case cases[] = {
      // clang-format off
      {"no frames", 0, none, none, 0, defaults + discoveryText(0) + "\nOutputting...\n",
       "quorvellintax: no frames: laser image \"00000000.jpg\" is not in the working directory "
       "@, so the cloud is empty\n"},
      {"one frame", 1, kOnePointWindows, kOnePointWindows, 1,
       discoveryText(1) + progressText(1) + "\nOutputting...\n",
       "quorvellintax: 1 frame only: laser image \"00000001.jpg\", the next frame's, is not in "
       "the working directory @; a turn needs more than one frame\n"},
      {"FRAME_SKIP past the last frame", 4, skipPast, kOnePointWindows, 1,
       discoveryText(1, 5) + progressText(1, 5) + "\nOutputting...\n",
       "quorvellintax: 1 frame only: laser image \"00000005.jpg\", the next frame's at "
       "FRAME_SKIP 5, is not in the working directory @; a turn needs more than one frame\n"},
      {"three arguments", 4, {"50", "0.3", "45"}, none, 4, defaults + golden,
       "quorvellintax: 3 arguments, not 0 or 8, so the settings are the defaults; " + usage},
      {"an option", 4, {"-o"}, none, 4, defaults + golden,
       "quorvellintax: 1 argument, not 0 or 8, so the settings are the defaults; there are no "
       "options: the cloud goes to standard output; " + usage},
      {"an option and a file", 4, {"-o", "scan.ply"}, none, 4, defaults + golden,
       "quorvellintax: 2 arguments, not 0 or 8, so the settings are the defaults; there are no "
       "options: the cloud goes to standard output; " + usage},
      {"a decimal comma", 4, {"50", "0,3", "45", "2", "2", "1", "1", "0"},
       {"50", "0", "45", "2", "2", "1", "1", "0"}, 4, golden,
       "quorvellintax: DISTANCE must be a number and nothing else, but argument 2 is \"0,3\" "
       "(read as 0)\n"},
      {"no geometry", 4, {"0", "0", "0", "2", "2", "1", "1", "0"},
       {"0", "0", "0", "2", "2", "1", "1", "0"}, 4, golden,
       "quorvellintax: HFOV must be a field of view strictly between 0 and 180 degrees, but "
       "argument 1 is \"0\" (read as 0)\n"
       "quorvellintax: DISTANCE must be a finite distance above 0, but argument 2 is \"0\" "
       "(read as 0)\n"
       "quorvellintax: LASER_OFFSET must be an angle strictly between 0 and 180 degrees, but "
       "argument 3 is \"0\" (read as 0)\n"},
      {"HFOV 500", 4, {"500", "0.3", "45", "2", "2", "1", "1", "0"},
       {"500", "0.3", "45", "2", "2", "1", "1", "0"}, 4, golden,
       "quorvellintax: HFOV must be a field of view strictly between 0 and 180 degrees, but "
       "argument 1 is \"500\" (read as 500)\n"},
      {"distance -3", 4, {"50", "-3", "45", "2", "2", "1", "1", "0"},
       {"50", "-3", "45", "2", "2", "1", "1", "0"}, 4, golden,
       "quorvellintax: DISTANCE must be a finite distance above 0, but argument 2 is \"-3\" "
       "(read as -3)\n"},
      {"ORIENTATION 45", 4, {"50", "0.3", "45", "2", "2", "1", "1", "45"}, none, 4, golden,
       "quorvellintax: ORIENTATION must be 90 or 0, but argument 8 is \"45\": the camera is "
       "taken as upright\n"},
      // clang-format on
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeGoldenScan(dir, c.frames);
    const RunResult run = runProgram(dir.path(), c.args);
    TempDir referenceDir;
    writeGoldenScan(referenceDir, c.referenceFrames);
    const RunResult reference = runProgram(referenceDir.path(), c.reference);
    EXPECT_EQ(run.exitStatus, 0) << c.what;
    EXPECT_EQ(run.out, reference.out) << c.what;
    std::string added = c.added;
    const size_t at = added.find('@');
    if (at != std::string::npos) added.replace(at, 1, quotedText(dir.path()));
    EXPECT_EQ(run.err, c.ownLines + added) << c.what;
    EXPECT_EQ(filesIn(dir.path()).size(), static_cast<size_t>(2 * c.frames)) << c.what;
  }
}

// One frame makes the cloud it always made; no frames an empty one.
TEST(EndToEnd, ShortScansKeepTheirClouds) {
  TempDir dir;
  EXPECT_EQ(runProgram(dir.path(), {}).out, header(0));
  writeGoldenScan(dir, 1);
  // Frame 0 of one is frame 0 of four: the golden cloud's first four points.
  std::string firstFrame = kGoldenOnePoint;
  size_t end = 0;
  for (int line = 0; line < 4; ++line) end = firstFrame.find('\n', end) + 1;
  firstFrame.resize(end);
  EXPECT_EQ(runProgram(dir.path(), kOnePointWindows).out, header(4) + firstFrame);
  EXPECT_EQ(runProgram(dir.path(), {}).out, header(0));
}
