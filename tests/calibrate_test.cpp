// quorvellintax-calibrate end to end: scans of boxes synthesised with known
// settings, calibrated from settings a tenth off, must give the true
// settings back within their stated uncertainties; the program run with the
// recovered settings must then reconstruct a vase within the accuracy
// check's bound (and with the start settings must not); and what cannot be
// calibrated is refused with a message and no settings line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "scan/frame_names.h"
#include "tests/test_support.h"

namespace {

// The test scans are made by the synthesiser of this build, or in a cross
// build by a native one when the build has one (under the emulator a scan
// takes a minute to make), which writes the same bytes.
void synthesise(const std::string& dir, const std::string& options, const std::string& settings) {
  RunOptions native;
  native.native = QUORVELLINTAX_HOST_SYNTH;
  const RunResult run =
      runBinary(QUORVELLINTAX_SYNTH, dir, words(options + " --out . " + settings), native);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
}

// The value and uncertainty the report gives for a setting: "  NAME  value +- sigma ...".
bool reported(const std::string& err, const std::string& name, double* value, double* sigma) {
  const size_t at = err.find("  " + name + " ");
  return at != std::string::npos &&
         std::sscanf(err.c_str() + at + name.size() + 2, " %lf +- %lf", value, sigma) == 2;
}

// The last line of standard output, which must be the settings line.
std::string lastLine(const std::string& out) {
  std::string text = out;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  const size_t newline = text.rfind('\n');
  return newline == std::string::npos ? text : text.substr(newline + 1);
}

struct Scan {
  const char* what;
  const char* box;        // --box WxDxH
  const char* placing;    // the synthesiser's --box-centre and --box-turn
  const char* truth;      // the eight settings the scan is taken with
  const char* start;      // and the calibration's start
  bool promise = false;   // rows over their height: the errors within the promise
  const char* note = "";  // in the report
  int colorless = 0;      // frames 0 .. colorless - 1 lose their color image
  int colorWarnings = 0;  // of them, those with a lit row, which say so
};

// Fields of view 40 to 70 degrees, distances 0.2 to 0.6, laser offsets 20 to
// 45 degrees, upright and turned, each setting started a tenth off.
const Scan kScans[] = {
    {"upright, 40 0.2 20", "0.08x0.04x0.1", "--box-centre 0.046,0.014 --box-turn 30",
     "40 0.2 20 2 2 1 1 0", "44 0.18 22 2 2 1 1 0"},
    {"upright, 50 0.3 45", "0.12x0.06x0.15", "--box-centre 0.07,0.02 --box-turn 30",
     "50 0.3 45 2 2 1 1 0", "55 0.27 40.5 2 2 1 1 0"},
    {"turned, 60 0.4 30", "0.16x0.1x0.2", "--box-centre 0,0.09 --box-turn 50",
     "60 0.4 30 2 2 1 1 90", "54 0.44 33 2 2 1 1 90"},
    {"turned, 70 0.6 20", "0.24x0.12x0.3", "--box-centre 0.1,-0.08 --box-turn 70",
     "70 0.6 20 1 3 1 1 90", "63 0.66 22 1 3 1 1 90"},
    // Rows that gather the stripe over their height: the box's height
    // between rows.
    {"upright, 55 0.25 35, area rows", "0.1x0.05x0.125",
     "--box-centre 0.0575,0.0175 --box-turn 30 --rows area", "55 0.25 35 2 2 1 1 0",
     "49.5 0.225 38.5 2 2 1 1 0", true},
    // Coarsely quantised pictures: the height in whole rows, to a row, and
    // the uncertainties to match.
    {"turned, 60 0.4 30, quality 75", "0.1425x0.07124x0.309",
     "--box-centre 0.08192,0.02493 --box-turn 30 --quality 75", "60 0.4 30 2 2 1 1 90",
     "66 0.36 27 2 2 1 1 90", false,
     "JPEG quantisation (about quality 75, below 88) is too coarse to read the box's height "
     "between rows: it is taken in whole rows, to +- 1.0 row"},
    // The laser goes on to a wall where it misses the box.
    {"upright, 50 0.3 45, a wall behind the box", "0.12x0.06x0.15",
     "--box-centre 0.07,0.02 --box-turn 30 --wall 0.1", "50 0.3 45 2 2 1 1 0",
     "55 0.27 40.5 2 2 1 1 0"},
    // Frames without a color image keep their ambient light, and say so:
    // of frames 0 to 29, the 17 in which a row is lit (in the others the
    // laser misses the box, and their color images are not read).
    {"upright, 50 0.3 45, color images missing", "0.12x0.06x0.15",
     "--box-centre 0.07,0.02 --box-turn 30", "50 0.3 45 2 2 1 1 0", "45 0.33 49.5 2 2 1 1 0", false,
     "17 of the 42 frames that show the laser line have no color image of their laser image's "
     "size: their stripe centres keep the scene's ambient light",
     30, 17},
};

// Where a frame count of 72 and 640 x 480 pictures leave the figures: the
// uncertainty (its cover factor 3) and the error's bound.
constexpr double kCover = 3;
constexpr double kDegreesBound = 0.4;
constexpr double kDistanceBound = 0.004;  // of the distance
// The promise: 0.1 degrees and 0.2 % of the distance.
constexpr double kPromiseDegrees = 0.1;
constexpr double kPromiseDistance = 0.002;

}  // namespace

TEST(Calibrate, RecoversTheTrueSettingsWithinTheirUncertainties) {
  for (const Scan& scan : kScans) {
    SCOPED_TRACE(scan.what);
    TempDir dir;
    synthesise(dir.path(),
               std::string("--object box --frames 72 --box ") + scan.box + " " + scan.placing,
               scan.truth);
    for (int frame = 0; frame < scan.colorless; ++frame) {
      char name[32];
      std::snprintf(name, sizeof name, "a%08d.jpg", frame);
      ASSERT_EQ(std::remove(dir.file(name).c_str()), 0) << name;
    }
    const RunResult run = runBinary(QUORVELLINTAX_CALIBRATE, dir.path(),
                                    words(std::string("--box ") + scan.box + " " + scan.start));
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<std::string> truth = words(scan.truth);
    const std::vector<std::string> line = words(lastLine(run.out));
    ASSERT_EQ(line.size(), 9u) << run.out;
    EXPECT_EQ(line[0], "quorvellintax");
    // The window, skip and orientation settings as given.
    for (size_t i = 3; i < 8; ++i) EXPECT_EQ(line[i + 1], truth[i]);
    const char* fovName = truth[7] == "90" ? "CAMERA_VFOV" : "CAMERA_HFOV";
    const char* names[] = {fovName, "CAMERA_DISTANCE", "LASER_OFFSET"};
    for (int k = 0; k < 3; ++k) {
      double value = 0, sigma = 0;
      ASSERT_TRUE(reported(run.err, names[k], &value, &sigma)) << run.err;
      const double trueValue = std::stod(truth[static_cast<size_t>(k)]);
      const double error = std::fabs(std::stod(line[static_cast<size_t>(k) + 1]) - trueValue);
      EXPECT_NEAR(value, std::stod(line[static_cast<size_t>(k) + 1]), 1e-3 * trueValue);
      EXPECT_LE(error, kCover * sigma + 1e-6 * trueValue) << names[k] << " +- " << sigma;
      const double bound = scan.promise ? (k == 1 ? kPromiseDistance * trueValue : kPromiseDegrees)
                                        : (k == 1 ? kDistanceBound * trueValue : kDegreesBound);
      EXPECT_LE(error, bound) << names[k];
    }
    EXPECT_NE(run.err.find("residual RMS"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("of the picture's width at the axis and"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(scan.note), std::string::npos) << run.err;
    // One line for each missing color image of a frame with a lit row,
    // naming it.
    int warned = 0;
    for (int frame = 0; frame < scan.colorless; ++frame) {
      const std::string line = "quorvellintax-calibrate: color image \"" + colorImageName(frame) +
                               "\" cannot be opened: No such file or directory; its frame keeps "
                               "the scene's ambient light\n";
      if (run.err.find(line) != std::string::npos) ++warned;
    }
    EXPECT_EQ(warned, scan.colorWarnings) << run.err;
    EXPECT_EQ(run.err.find("readJPEG"), std::string::npos) << run.err;
  }
}

// The settings recovered from a box make the program's cloud of a vase,
// scanned with the true settings, pass the accuracy check; the start
// settings do not. The picture of the fit is a PNG file.
TEST(Calibrate, RecoveredSettingsReconstructAVase) {
  const Scan& scan = kScans[1];
  TempDir box, vase;
  synthesise(box.path(),
             std::string("--object box --frames 72 --box ") + scan.box + " " + scan.placing,
             scan.truth);
  std::vector<std::string> args = words(std::string("--box ") + scan.box + " " + scan.start);
#ifdef QUORVELLINTAX_CALIBRATE_PICTURE
  args.insert(args.begin(), {"--picture", "fit.png"});
#endif
  const RunResult run = runBinary(QUORVELLINTAX_CALIBRATE, box.path(), args);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
#ifdef QUORVELLINTAX_CALIBRATE_PICTURE
  // Three square views side by side, and the legend's strip beneath them:
  // the height (IHDR, big-endian after the width) is more than a third of
  // the width.
  const std::string png = readText(box.file("fit.png"));
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  const auto bigEndian = [&png](size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(png[at + i]);
    return value;
  };
  EXPECT_GT(bigEndian(20), bigEndian(16) / 3 + 40) << "no legend under the views";
#endif
  const std::vector<std::string> line = words(lastLine(run.out));
  ASSERT_EQ(line.size(), 9u);
  const std::vector<std::string> recovered(line.begin() + 1, line.end());

  synthesise(vase.path(), "--object vase --frames 72", scan.truth);
  const struct {
    const char* what;
    std::vector<std::string> settings;
    int status;
  } runs[] = {{"recovered", recovered, 0}, {"start", words(scan.start), 1}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.what);
    const std::string cloud = vase.file(std::string(r.what) + ".ply");
    ASSERT_EQ(runProgram(vase.path(), r.settings, cloud).exitStatus, 0);
    // The cloud goes to the check on standard input, through the shell.
    const std::string report = vase.file("report");
    const int status =
        std::system((std::string("cd '") + vase.path() + "' && " + ACCURACY_SHELL + "'" +
                     QUORVELLINTAX_ACCURACY + "' --object vase --frames 72 --out . " + scan.truth +
                     " < '" + cloud + "' > '" + report + "' 2>&1")
                        .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), r.status) << readText(report);
  }
}

// What cannot be calibrated: a message naming the trouble, status 1 (the
// scan) or 2 (the command line), and no settings line.
TEST(Calibrate, RefusesWhatCannotFixTheSettings) {
  const char* kBox = "--object box --frames 72 --box 0.12x0.06x0.15 --box-centre 0.07,0.02";
  // The same box turned so that every side shows: 43 % of the picture's
  // width at the axis, 74 % of its height.
  const char* kSmallBox = "--object box --frames 12 --size 160x120";
  const char* kTurnedBox =
      "--object box --frames 72 --box 0.12x0.06x0.15 --box-centre 0.07,0.02 --box-turn 30";
  const struct {
    const char* what;
    const char* scan;  // the synthesiser's options, or "" for an empty directory
    const char* args;
    int status;
    const char* message;
    bool hole = false;            // frame 1's laser image cannot be opened
    bool whole = false;           // the message is the whole of standard error, one line
    const char* absent = "\x01";  // what the message must not say
    bool colorless = false;       // the color images removed
    // Frame 3's laser image replaced: 1 greyscale, 4 CMYK, -1 65500 x 65500
    // pixels by its header.
    int replaced = 0;
  } cases[] = {
      // The box measured from the scan, against the size given, before any
      // advice on the box or the start.
      {"a mistyped width", kTurnedBox, "--box 0.10x0.06x0.15", 1,
       "the box measures about 0.12 x 0.06 x 0.147 in the start settings' unit; you gave 0.1 x "
       "0.06 x 0.15: is that the box's size?",
       false, true},
      {"a mistyped width, the start a tenth off", kTurnedBox,
       "--box 0.10x0.06x0.15 55 0.27 40.5 2 2 1 1 0", 1,
       "the box measures about 0.12 x 0.06 x 0.147 in the start settings' unit; you gave 0.1 x "
       "0.06 x 0.15: is that the box's size?",
       false, true},
      {"a start far off", kTurnedBox, "--box 0.12x0.06x0.15 30 0.6 25 2 2 1 1 0", 1,
       "the box's shape fits the program's model (0.013 pixels RMS) and measures as given, so the "
       "start is too far from the true settings: give a start within a tenth of them",
       false, false, "box's size?"},
      // The decoder's causes, as the mesh tool names them.
      {"a greyscale laser image", kSmallBox, "--box 0.1x0.05x0.1", 1,
       "laser image \"00000003.jpg\" has 1 component (greyscale), needs 3 (colour)", false, true,
       "\x01", false, 1},
      {"a CMYK laser image", kSmallBox, "--box 0.1x0.05x0.1", 1,
       "laser image \"00000003.jpg\" has 4 components (CMYK), needs 3 (colour)", false, true,
       "\x01", false, 4},
      {"a laser image above the size limit", kSmallBox, "--box 0.1x0.05x0.1", 1,
       "laser image \"00000003.jpg\": 65500 x 65500 pixels is more than the 100000000 a frame "
       "may have",
       false, true, "\x01", false, -1},
      {"POINT_SKIP above the height", kSmallBox, "--box 0.1x0.05x0.1 50 0.3 45 2 2 1 500 0", 1,
       "laser image \"00000000.jpg\" is 120 pixels high: POINT_SKIP = 500 leaves it no examined "
       "row",
       false, true},
      {"a mistyped width, the color images missing", kTurnedBox, "--box 0.10x0.06x0.15", 1,
       "you gave 0.1 x 0.06 x 0.15: is that the box's size?; 42 of the 42 frames that show the "
       "laser line have no color image of their laser image's size: the calibration needs them "
       "to take the scene's ambient light out of the laser images",
       false, false, "\x01", true},
      {"no frames", "", "--box 0.1x0.1x0.1", 1, "no frames"},
      {"a frame that cannot be opened", kBox, "--box 0.12x0.06x0.15", 1,
       "cannot open laser image 00000001.jpg: Too many levels of symbolic links", true},
      {"no box in the scan", "--object vase --frames 72", "--box 0.12x0.06x0.15", 1, ""},
      {"a wrong height", kBox, "--box 0.12x0.06x0.2", 1,
       "; you gave 0.12 x 0.06 x 0.2: is that the box's size?"},
      {"a depth too small", kBox, "--box 0.12x0.04x0.15", 1, "size"},
      {"a depth too large", kBox, "--box 0.12x0.09x0.15", 1, "size"},
      // A pinhole camera's rays do not follow the program's model: the box
      // fit would answer confidently wrong (71.3 0.229 44.9 for 50 0.3 45).
      {"a pinhole camera",
       "--camera pinhole --object box --frames 72 --box 0.1x0.05x0.1 --box-centre 0.05,0.02 "
       "--box-turn 30",
       "--box 0.1x0.05x0.1", 1,
       "the camera does not follow the program's model: the box's points lie"},
      {"a box on the axis", "--object box --frames 72 --box 0.05x0.03x0.1 --box-centre 0,0",
       "--box 0.05x0.03x0.1", 1, "the box stands on the turntable's axis"},
      // A seventh of the picture's width and three tenths of its height,
      // rows sampled at their centres.
      {"a box too small in the picture",
       "--object box --frames 72 --box 0.04x0.02x0.06 --box-centre 0.035,0.012",
       "--box 0.04x0.02x0.06", 1,
       "cannot fix CAMERA_HFOV (+- 0.688 degrees), CAMERA_DISTANCE (+- 0.00291); the box's top and "
       "bottom edges show no share of a row, which leaves its height known only to a row; the box "
       "is 14% of the picture's width at the turntable's axis and 30% of its height: a larger "
       "box, or a scan from closer",
       false, false, "box's size?"},
#ifdef QUORVELLINTAX_CALIBRATE_PICTURE
      {"a picture that cannot be written", kBox,
       "--box 0.12x0.06x0.15 --picture no/such/dir/fit.png", 1, "no/such/dir/fit.png"},
#endif
      {"no --box", "", "50 0.3 45 2 2 1 1 0", 2, "--box WxDxH is needed"},
      {"a size of 0", "", "--box 0x0.1x0.1", 2, "bad value"},
      {"a negative size", "", "--box 0.1x-0.1x0.1", 2, "bad value"},
      {"two sizes", "", "--box 0.1x0.1", 2, "bad value"},
      {"three settings", "", "--box 0.1x0.1x0.1 50 0.3 45", 2, "eight settings"},
      {"an unknown option", "", "--box 0.1x0.1x0.1 --size 3", 2, "unknown option"},
      {"a start without distance", "", "--box 0.1x0.1x0.1 50 0 45 2 2 1 1 0", 2, "distance"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (*c.scan != '\0') synthesise(dir.path(), c.scan, "");
    for (int frame = 0; c.colorless && frame < 72; ++frame) {
      ASSERT_EQ(std::remove(dir.file(colorImageName(frame)).c_str()), 0);
    }
    if (c.replaced != 0) {
      const int components = c.replaced > 0 ? c.replaced : 3;
      const std::vector<unsigned char> grey(160 * 120 * static_cast<size_t>(components), 200);
      writeFrame(dir.file(laserImageName(3)), 160, 120, grey, components);
      if (c.replaced < 0) patchFrameHeader(dir.file(laserImageName(3)), -1, 65500, 65500);
    }
    if (c.hole) {
      // Frame 1's laser image is there but cannot be opened (a link to itself).
      ASSERT_EQ(std::remove(dir.file("00000001.jpg").c_str()), 0);
      ASSERT_EQ(symlink("00000001.jpg", dir.file("00000001.jpg").c_str()), 0);
    }
    const RunResult run = runBinary(QUORVELLINTAX_CALIBRATE, dir.path(), words(c.args));
    EXPECT_EQ(run.exitStatus, c.status) << "signal " << run.signal << "; " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("quorvellintax-calibrate: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(c.absent), std::string::npos) << run.err;
    if (c.whole) {
      EXPECT_EQ(run.err, std::string("quorvellintax-calibrate: ") + c.message + "\n");
    }
  }
}

// Every frame's size is read from its header before any frame is decoded:
// a first frame of 10000 x 10000 pixels by its header (300 MB of raster) is
// not decoded to refuse frame 1's other size, and the refusal names both.
TEST(Calibrate, ChecksEveryFrameSizeBeforeDecodingAny) {
  TempDir dir;
  synthesise(dir.path(), "--object box --frames 12 --size 160x120", "");
  patchFrameHeader(dir.file("00000000.jpg"), -1, 10000, 10000);
  RunOptions options;
  // Room for the tool, none for the first frame's raster.
  if (limitsUntestable().empty()) options.addressSpace = size_t{200} << 20;
  const RunResult run =
      runBinary(QUORVELLINTAX_CALIBRATE, dir.path(), words("--box 0.1x0.05x0.1"), options);
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_EQ(run.err,
            "quorvellintax-calibrate: laser image \"00000001.jpg\" is 160 x 120 pixels, the first "
            "frame's \"00000000.jpg\" 10000 x 10000: the frames differ in size\n");
  EXPECT_EQ(run.out, "");
}

TEST(Calibrate, PrintsItsHelp) {
  TempDir dir;
  const RunResult run = runBinary(QUORVELLINTAX_CALIBRATE, dir.path(), {"--help"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out.rfind("usage: quorvellintax-calibrate --box WxDxH", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("--picture FILE.png"), std::string::npos);
  EXPECT_EQ(run.err, "");
}
