// The chessboard scan's reading: the search's gray level against its plain
// definition on every colour, and a synthesised scan read with the board
// searched in key frames and their neighbours only must give the frames of
// a search in every frame (boards found, stripes and color images alike; the
// corners the same in key frames and within a twentieth of a pixel where
// tracked between them), and the same refusal for a laser image that cannot
// be read where no board is.
#include "calibrate/chessboard_frames.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "tests/test_support.h"

namespace {

TEST(BoardGrayLevel, IsTheRoundedLumaOfEveryColour) {
  long mismatches = 0;
  unsigned char rgb[3];
  for (int r = 0; r < 256; ++r) {
    for (int g = 0; g < 256; ++g) {
      for (int b = 0; b < 256; ++b) {
        rgb[0] = static_cast<unsigned char>(r);
        rgb[1] = static_cast<unsigned char>(g);
        rgb[2] = static_cast<unsigned char>(b);
        const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
        const unsigned char plain = static_cast<unsigned char>(luma + 0.5);
        const unsigned char level = boardGrayLevel(rgb);
        if (level != plain || level != std::lround(luma)) ++mismatches;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// One scan of 120 frames (the board faces the camera in about a third of
// them), read in its directory.
class BoardScanReading : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new TempDir();
    const RunResult run =
        runBinary(QUORVELLINTAX_SYNTH, dir->path(),
                  words("--camera pinhole --object chessboard --chessboard 9x6 --square 0.012 "
                        "--laser-shift 0.02 --frames 120 --size 320x240 --out ."));
    ASSERT_EQ(run.exitStatus, 0) << run.err;
  }
  static void TearDownTestSuite() { delete dir; }

  static bool read(int step, BoardScan* scan, std::string* error) {
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr || chdir(dir->path().c_str()) != 0) return false;
    const ScanSettings settings = settingsFrom({"50", "0.3", "45", "2", "2", "1", "1", "0"});
    const bool read = readBoardScan(settings, BoardSize{9, 6, 0.012}, scan, error, step);
    EXPECT_EQ(chdir(here), 0);
    return read;
  }
  static TempDir* dir;
};
TempDir* BoardScanReading::dir = nullptr;

// The same frames, corners and stripes alike. With a step, b's corners where
// b tracked them (the frames between its key frames) lie within
// TRACKED_CORNERS_PIXELS of a's (cornerSubPix ends a little apart from other
// starts), and its stripes' centres within TRACKED_STRIPE_PIXELS.
constexpr double TRACKED_CORNERS_PIXELS = 0.05;
constexpr double TRACKED_STRIPE_PIXELS = 0.001;
void expectSameFrames(const BoardScan& a, const BoardScan& b, int step = 1) {
  ASSERT_EQ(a.frames.size(), b.frames.size());
  for (size_t i = 0; i < a.frames.size(); ++i) {
    const BoardFrame& x = a.frames[i];
    const BoardFrame& y = b.frames[i];
    SCOPED_TRACE("step " + std::to_string(step) + ", frame " + std::to_string(i));
    EXPECT_EQ(x.withColor, y.withColor);
    ASSERT_EQ(x.found, y.found);
    ASSERT_EQ(x.corners.size(), y.corners.size());
    double most = 0;
    for (size_t k = 0; k < x.corners.size(); ++k) {
      most = std::max(most,
                      std::hypot(x.corners[k].u - y.corners[k].u, x.corners[k].v - y.corners[k].v));
    }
    const bool key = i % static_cast<size_t>(step) == 0 || i + 1 == b.frames.size();
    EXPECT_LE(most, key ? 0.0 : TRACKED_CORNERS_PIXELS);
    // The stripes come from the rows about the board's corners, and the
    // ambient light from those rows: tracked corners may take in a row more
    // or less at either end, and move the centres by as little.
    if (key) {
      ASSERT_EQ(x.stripes.size(), y.stripes.size());
    }
    EXPECT_LE(
        std::max(x.stripes.size(), y.stripes.size()) - std::min(x.stripes.size(), y.stripes.size()),
        2u);
    size_t matched = 0;
    for (const BoardStripe& stripe : y.stripes) {
      for (const BoardStripe& other : x.stripes) {
        if (other.row != stripe.row) continue;
        ++matched;
        EXPECT_NEAR(other.centre, stripe.centre, key ? 0.0 : TRACKED_STRIPE_PIXELS);
        EXPECT_EQ(other.evenAlbedo, stripe.evenAlbedo);
      }
    }
    EXPECT_GE(matched + 2, x.stripes.size());
  }
}

TEST_F(BoardScanReading, KeyFramesGiveTheFramesOfAFullSearch) {
  BoardScan every;
  std::string error;
  ASSERT_TRUE(read(1, &every, &error)) << error;
  ASSERT_EQ(every.frames.size(), 120u);
  size_t found = 0;
  for (const BoardFrame& frame : every.frames) found += frame.found ? 1 : 0;
  EXPECT_GT(found, 20u);
  EXPECT_LT(found, 80u);
  for (int step : {0, 2, 3, 8}) {
    BoardScan keyed;
    ASSERT_TRUE(read(step, &keyed, &error)) << error;
    EXPECT_EQ(keyed.width, every.width);
    EXPECT_EQ(keyed.height, every.height);
    expectSameFrames(every, keyed, step > 0 ? step : boardSearchStep(120));
  }
}

TEST_F(BoardScanReading, UnreadableLaserImageRefusedWhereNoBoardIs) {
  BoardScan scan;
  std::string error;
  ASSERT_TRUE(read(1, &scan, &error)) << error;
  // A frame half a turn from the first, where the board faces away, and not
  // a key frame: its laser image is not decoded for a board.
  ASSERT_FALSE(scan.frames[61].found);
  const std::string name = dir->file("00000061.jpg");
  const std::string kept = readText(name);
  writeText(name, "not a picture");
  std::string everyError, keyedError;
  EXPECT_FALSE(read(1, &scan, &everyError));
  EXPECT_FALSE(read(0, &scan, &keyedError));
  writeText(name, kept);
  EXPECT_NE(everyError.find("laser image 00000061.jpg cannot be read"), std::string::npos)
      << everyError;
  EXPECT_EQ(keyedError, everyError);
}

TEST_F(BoardScanReading, MissingColorImageCountedWhereNoBoardIs) {
  const std::string name = dir->file("a00000061.jpg");
  const std::string kept = readText(name);
  ASSERT_EQ(std::remove(name.c_str()), 0);
  BoardScan every, keyed;
  std::string error;
  const bool readEvery = read(1, &every, &error);
  const bool readKeyed = read(0, &keyed, &error);
  writeText(name, kept);
  ASSERT_TRUE(readEvery && readKeyed) << error;
  EXPECT_FALSE(every.frames[61].withColor);
  EXPECT_FALSE(keyed.frames[61].withColor);
  expectSameFrames(every, keyed, boardSearchStep(120));
}

}  // namespace
