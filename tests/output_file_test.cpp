// A tool's output file: it appears only whole, keeps an older file until
// then, and writes straight into a pipe or device instead of replacing it.
#include "toolkit/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

TEST(OutputFile, AppearsOnlyWhole) {
  TempDir dir;
  const std::string target = dir.file("mesh.ply");
  writeText(target, "older mesh");
  {
    // Not committed: the older file stays and no temporary one is left.
    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.open(target, &error)) << error;
    std::fputs("half a mesh", out.stream());
  }
  EXPECT_EQ(readText(target), "older mesh");
  {
    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.open(target, &error)) << error;
    std::fputs("new mesh", out.stream());
    ASSERT_TRUE(out.commit(&error)) << error;
  }
  EXPECT_EQ(readText(target), "new mesh");
  struct stat info;
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IRGRP, 0u) << "a new file's mode, not mkstemp's";
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"mesh.ply"});
}

TEST(OutputFile, PlacesThatCannotTakeAFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("taken.ply"));
  const struct {
    std::string name, message;
  } cases[] = {
      {dir.file("no-such-dir/mesh.ply"),
       dir.file("no-such-dir/mesh.ply") + ": cannot write a file there: No such file or directory"},
      {dir.file("taken.ply"),
       dir.file("taken.ply") + ": cannot write a file there: Is a directory"},
  };
  for (const auto& c : cases) {
    OutputFile out;
    std::string error;
    EXPECT_FALSE(out.open(c.name, &error)) << c.name;
    EXPECT_EQ(error, c.message);
  }
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"taken.ply"});
}

// A pipe given as the output (as /dev/stdout or /dev/null would be) is written
// into and stays a pipe; renaming a file over it would replace it.
TEST(OutputFile, WritesIntoAPipe) {
  TempDir dir;
  const std::string pipe = dir.file("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // The reading end, open before the writer comes (without waiting for it).
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  {
    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.open(pipe, &error)) << error;
    std::fputs("a mesh through a pipe", out.stream());
    EXPECT_TRUE(out.commit(&error)) << error;
  }
  char received[64] = {};
  const ssize_t got = read(reader, received, sizeof received - 1);
  close(reader);
  EXPECT_EQ(std::string(received, got > 0 ? static_cast<size_t>(got) : 0), "a mesh through a pipe");
  struct stat info;
  ASSERT_EQ(stat(pipe.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"pipe"});
}

}  // namespace
