// The scan's frame count: the consecutive laser images from frame 0 on, in
// steps of FRAME_SKIP; only a laser image that is not there ends it, one
// that is there but cannot be opened stops it with its reason.
#include "scan/frame_count.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "scan/frame_names.h"
#include "tests/test_support.h"

namespace {

// Runs the count in dir, collecting the names it tries.
FrameCount countIn(const TempDir& dir, int frameSkip, std::vector<std::string>* tried) {
  char here[4096];
  EXPECT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(chdir(dir.path().c_str()), 0);
  const FrameCount count =
      countScanFrames(frameSkip, [&](const std::string& name) { tried->push_back(name); });
  EXPECT_EQ(chdir(here), 0);
  return count;
}

}  // namespace

TEST(FrameCount, CountsConsecutiveLaserImagesUntilOneIsNotThere) {
  const struct {
    const char* what;
    std::vector<int> laser;  // frame numbers with a laser image
    std::vector<int> color;  // and with a color image only
    int frameSkip;
    int frames;
  } cases[] = {
      {"none", {}, {}, 1, 0},
      {"three", {0, 1, 2}, {}, 1, 3},
      {"a gap ends the scan", {0, 1, 3, 4}, {}, 1, 2},
      {"color images do not count", {0}, {1, 2}, 1, 1},
      {"every second number", {0, 2, 4, 5}, {}, 2, 3},
      {"frame 0 missing", {1, 2}, {}, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const int n : c.laser) writeText(dir.file(laserImageName(n)), "x");
    for (const int n : c.color) writeText(dir.file(colorImageName(n)), "x");
    std::vector<std::string> tried;
    const FrameCount count = countIn(dir, c.frameSkip, &tried);
    EXPECT_EQ(count.frames, c.frames);
    EXPECT_EQ(count.openError, 0);
    EXPECT_EQ(count.failedName, "");
    // Every frame counted and the one that ended the scan were tried.
    ASSERT_EQ(tried.size(), static_cast<size_t>(c.frames) + 1);
    EXPECT_EQ(tried.back(), laserImageName(c.frames * c.frameSkip));
  }
}

TEST(FrameCount, ALaserImageThatCannotBeOpenedStopsTheCount) {
  TempDir dir;
  writeText(dir.file(laserImageName(0)), "x");
  // A link to itself is there, but opening it fails.
  ASSERT_EQ(symlink(laserImageName(1).c_str(), dir.file(laserImageName(1)).c_str()), 0);
  writeText(dir.file(laserImageName(2)), "x");
  std::vector<std::string> tried;
  const FrameCount count = countIn(dir, 1, &tried);
  EXPECT_EQ(count.frames, 1);
  EXPECT_EQ(count.openError, ELOOP);
  EXPECT_EQ(count.failedName, laserImageName(1));
  EXPECT_EQ(tried.size(), 2u);
}
