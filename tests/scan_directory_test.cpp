// The synthesiser's scan directory: the files appear only when all are
// written, in a new directory, in place of an empty one (keeping its mode),
// or moved into one that already holds files; a run that fails leaves
// nothing of its own behind.
#include "aids/synth/scan_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// Each case pairs a way of preparing a place with the entries expected there after a commit. Two
// tests run the whole table, one committing and one letting the ScanDirectory go out of scope
// uncommitted; a third covers names that open() refuses. Each works in a TempDir, whose own
// listing shows anything left beside the scan.
struct DirectoryCase {
  const char* what;
  // Makes the place in `dir` and returns the name given as --out.
  std::function<std::string(const TempDir&)> make;
  std::vector<std::string> afterwards;  // the scan directory's entries
};

// The mask keeps the permission, set-id and sticky bits and drops the file type. If stat fails,
// the test is marked failed and the zeroed struct gives 0.
mode_t modeOf(const std::string& name) {
  struct stat info {};
  EXPECT_EQ(stat(name.c_str(), &info), 0) << name;
  return info.st_mode & 07777;
}

const DirectoryCase kCases[] = {
    {"a new name", [](const TempDir& d) { return d.file("scan"); }, {"00000000.jpg"}},
    {"an empty directory of mode 0750, named with a slash",
     [](const TempDir& d) {
       EXPECT_EQ(mkdir(d.file("scan").c_str(), 0750), 0);
       // mkdir's mode is cut by the umask (077 would leave 0700), so chmod sets exactly 0750.
       EXPECT_EQ(chmod(d.file("scan").c_str(), 0750), 0);
       return d.file("scan") + "/";
     },
     {"00000000.jpg"}},
    {"a directory with a file of its own",
     [](const TempDir& d) {
       std::filesystem::create_directory(d.file("scan"));
       writeText(d.file("scan/notes.txt"), "the user's notes");
       // The same name as the frame the tests write: a commit has to replace this text, yet keep
       // notes.txt.
       writeText(d.file("scan/00000000.jpg"), "an older frame");
       return d.file("scan");
     },
     {"00000000.jpg", "notes.txt"}},
    {"the directory itself, as \".\"",
     [](const TempDir& d) {
       std::filesystem::create_directory(d.file("scan"));
       return d.file("scan") + "/.";
     },
     {"00000000.jpg"}},
};

TEST(ScanDirectory, FilesAppearWhenAllAreWritten) {
  for (const DirectoryCase& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string name = c.make(dir);
    // Asked before open() and commit(), since after them the new name exists too and has no
    // earlier mode to compare.
    const bool existed = access(name.c_str(), F_OK) == 0;
    const mode_t modeBefore = existed ? modeOf(name) : 0;
    {
      // The inner scope ends the ScanDirectory's life before the checks, so they also see what its
      // destructor leaves.
      ScanDirectory scan;
      std::string error;
      ASSERT_TRUE(scan.open(name, &error)) << error;
      writeText(scan.path() + "/00000000.jpg", "a frame");
      // Messages name the final place, not the working one. One trailing slash is dropped, so
      // "scan/" gives "scan/00000000.jpg", while "scan/." gives "scan/./00000000.jpg".
      EXPECT_EQ(scan.asFinal(scan.path() + "/00000000.jpg: cannot write the picture: reason"),
                (name.back() == '/' ? name.substr(0, name.size() - 1) : name) +
                    "/00000000.jpg: cannot write the picture: reason");
      ASSERT_TRUE(scan.commit(&error)) << error;
    }
    EXPECT_EQ(filesIn(dir.file("scan")), c.afterwards);
    EXPECT_EQ(readText(dir.file("scan/00000000.jpg")), "a frame");
    if (existed) {
      EXPECT_EQ(modeOf(name), modeBefore);
    }
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"scan"}) << "no temporary left";
  }
}

TEST(ScanDirectory, NotCommittedLeavesNothing) {
  for (const DirectoryCase& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string name = c.make(dir);
    const std::vector<std::string> before =
        access(name.c_str(), F_OK) == 0 ? filesIn(dir.file("scan")) : std::vector<std::string>{};
    {
      ScanDirectory scan;
      std::string error;
      ASSERT_TRUE(scan.open(name, &error)) << error;
      // No commit() follows, so the clean-up falls to the destructor at the end of this scope.
      writeText(scan.path() + "/00000000.jpg", "half a scan");
    }
    if (before.empty() && access(dir.file("scan").c_str(), F_OK) != 0) {
      EXPECT_TRUE(filesIn(dir.path()).empty());
    } else {
      EXPECT_EQ(filesIn(dir.file("scan")), before);
      EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"scan"});
    }
  }
}

TEST(ScanDirectory, PlacesThatCannotTakeAScan) {
  TempDir dir;
  writeText(dir.file("file"), "not a directory");
  const struct {
    std::string name, message;
  } cases[] = {
      {dir.file("file"), dir.file("file") + ": cannot write the scan there: Not a directory"},
      {dir.file("missing/scan"),
       dir.file("missing/scan") + ": cannot make the scan's directory: No such file or directory"},
  };
  for (const auto& c : cases) {
    ScanDirectory scan;
    std::string error;
    EXPECT_FALSE(scan.open(c.name, &error)) << c.name;
    EXPECT_EQ(error, c.message);
  }
  // The plain file is still there, and no "missing" directory was made on the way to
  // "missing/scan".
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"file"});
}

}  // namespace
