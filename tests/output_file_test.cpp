// A tool's output file: it appears only whole, keeps an older file (and its
// mode and owner) until then, writes through a link and straight into a pipe
// or character device, refuses what cannot take a file (a directory, a
// socket, a block device, a link planted in a shared directory), and leaves
// no temporary file when it fails or a signal ends the tool.
#include "toolkit/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "toolkit/temporary_names.h"

namespace {

constexpr uid_t kOtherUser = 65534;  // nobody

mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

struct stat lstatOf(const std::string& name) {
  struct stat info {};
  EXPECT_EQ(lstat(name.c_str(), &info), 0) << name;
  return info;
}

// A place to write to, made fresh in a temporary directory for each case.
struct Place {
  TempDir dir;
  int reader = -1;  // a pipe's reading end
  ~Place() {
    if (reader >= 0) close(reader);
  }
};

struct TargetCase {
  const char* what;
  bool needsRoot;
  // Makes the target and returns the name the tool is given.
  std::function<std::string(Place*)> make;
  // Empty when the name takes the result; else the end of the refusal,
  // after "NAME: cannot write a file there: ".
  std::string refusal;
  // What is there afterwards (after a commit of "new mesh", or the refusal).
  std::function<void(Place*, const std::string& name)> check;
};

// An AF_UNIX socket bound at `path` (the name stays when it is closed).
bool bindSocket(const std::string& path) {
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const bool bound = bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(s);
  return bound;
}

// A sticky directory anyone may write to, as /tmp is.
std::string sharedDirectory(const Place& place) {
  const std::string shared = place.dir.file("shared");
  EXPECT_EQ(mkdir(shared.c_str(), 0777), 0);
  EXPECT_EQ(chmod(shared.c_str(), 01777), 0);
  return shared;
}

// An older, longer file of mode `mode` at the target, another user's when the
// test may give it away.
std::function<std::string(Place*)> otherUsersFile(mode_t mode) {
  return [mode](Place* p) {
    const std::string name = p->dir.file("mesh.ply");
    writeText(name, "older mesh, longer than the new one");
    EXPECT_EQ(chmod(name.c_str(), mode), 0);
    if (geteuid() == 0) {
      EXPECT_EQ(chown(name.c_str(), kOtherUser, kOtherUser), 0);
    }
    return name;
  };
}

// The new result in the old file's place, with the old file's mode and owner.
std::function<void(Place*, const std::string&)> keptModeAndOwner(mode_t mode) {
  return [mode](Place* p, const std::string& name) {
    EXPECT_EQ(readText(name), "new mesh");
    const struct stat info = lstatOf(name);
    EXPECT_EQ(info.st_mode & 07777, mode);
    if (geteuid() == 0) {
      EXPECT_EQ(info.st_uid, kOtherUser);
    }
    EXPECT_EQ(filesIn(p->dir.path()), std::vector<std::string>{"mesh.ply"});
  };
}

const TargetCase kTargets[] = {
    {"a new name", false, [](Place* p) { return p->dir.file("mesh.ply"); }, "",
     [](Place* p, const std::string& name) {
       EXPECT_EQ(readText(name), "new mesh");
       EXPECT_EQ(lstatOf(name).st_mode & 07777, newFileMode())
           << "a new file's mode, not mkstemp's";
       EXPECT_EQ(filesIn(p->dir.path()), std::vector<std::string>{"mesh.ply"});
     }},
    {"a file of mode 0600 (another user's, when root)", false, otherUsersFile(0600), "",
     keptModeAndOwner(0600)},
    {"a file of mode 0640 (another user's, when root)", false, otherUsersFile(0640), "",
     keptModeAndOwner(0640)},
    {"a link to a file", false,
     [](Place* p) {
       std::filesystem::create_directory(p->dir.file("real"));
       writeText(p->dir.file("real/mesh.ply"), "older mesh, longer than the new one");
       EXPECT_EQ(symlink("real/mesh.ply", p->dir.file("link.ply").c_str()), 0);
       return p->dir.file("link.ply");
     },
     "",
     [](Place* p, const std::string& name) {
       EXPECT_TRUE(S_ISLNK(lstatOf(name).st_mode)) << "still a link";
       EXPECT_EQ(readText(p->dir.file("real/mesh.ply")), "new mesh");
       EXPECT_EQ(filesIn(p->dir.path()), (std::vector<std::string>{"link.ply", "real"}));
       EXPECT_EQ(filesIn(p->dir.file("real")), std::vector<std::string>{"mesh.ply"});
     }},
    {"a link that leads nowhere", false,
     [](Place* p) {
       EXPECT_EQ(symlink("missing/mesh.ply", p->dir.file("link.ply").c_str()), 0);
       return p->dir.file("link.ply");
     },
     "",
     [](Place* p, const std::string& name) {
       EXPECT_TRUE(S_ISREG(lstatOf(name).st_mode)) << "the link is replaced, not followed";
       EXPECT_EQ(readText(name), "new mesh");
       EXPECT_EQ(filesIn(p->dir.path()), std::vector<std::string>{"link.ply"});
     }},
    {"/dev/null", false, [](Place*) { return std::string("/dev/null"); }, "",
     [](Place*, const std::string& name) { EXPECT_TRUE(S_ISCHR(lstatOf(name).st_mode)); }},
    {"a pipe with a reader", false,
     [](Place* p) {
       const std::string pipe = p->dir.file("pipe");
       EXPECT_EQ(mkfifo(pipe.c_str(), 0600), 0);
       // The reading end, open before the writer comes (without waiting for it).
       p->reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
       EXPECT_GE(p->reader, 0);
       return pipe;
     },
     "",
     [](Place* p, const std::string& name) {
       char received[64] = {};
       const ssize_t got = read(p->reader, received, sizeof received - 1);
       EXPECT_EQ(std::string(received, got > 0 ? static_cast<size_t>(got) : 0), "new mesh");
       EXPECT_TRUE(S_ISFIFO(lstatOf(name).st_mode)) << "still a pipe";
       EXPECT_EQ(filesIn(p->dir.path()), std::vector<std::string>{"pipe"});
     }},
    {"a directory", false,
     [](Place* p) {
       std::filesystem::create_directory(p->dir.file("taken.ply"));
       return p->dir.file("taken.ply");
     },
     "Is a directory",
     [](Place* p, const std::string&) {
       EXPECT_EQ(filesIn(p->dir.path()), std::vector<std::string>{"taken.ply"});
     }},
    {"a name in a missing directory", false,
     [](Place* p) { return p->dir.file("no-such-dir/mesh.ply"); }, "No such file or directory",
     [](Place* p, const std::string&) { EXPECT_TRUE(filesIn(p->dir.path()).empty()); }},
    {"a socket", false,
     [](Place* p) {
       EXPECT_TRUE(bindSocket(p->dir.file("socket")));
       return p->dir.file("socket");
     },
     "it is a socket",
     [](Place* p, const std::string&) {
       EXPECT_EQ(filesIn(p->dir.path()), std::vector<std::string>{"socket"});
     }},
    {"a block device", true,
     [](Place* p) {
       // The node of a loop device, which opens for writing with nothing behind it.
       const std::string name = p->dir.file("disk");
       EXPECT_EQ(mknod(name.c_str(), S_IFBLK | 0600, makedev(7, 0)), 0) << std::strerror(errno);
       return name;
     },
     "it is a block device",
     [](Place* p, const std::string& name) {
       EXPECT_TRUE(S_ISBLK(lstatOf(name).st_mode));
       EXPECT_EQ(filesIn(p->dir.path()), std::vector<std::string>{"disk"});
     }},
    {"a link planted by another user in a shared sticky directory", true,
     [](Place* p) {
       const std::string shared = sharedDirectory(*p);
       writeText(p->dir.file("victim"), "a file of the user's");
       const std::string link = shared + "/mesh.ply";
       EXPECT_EQ(symlink("../victim", link.c_str()), 0);
       EXPECT_EQ(lchown(link.c_str(), kOtherUser, kOtherUser), 0);
       return link;
     },
     "it is a link planted by another user in a shared directory; it is not followed",
     [](Place* p, const std::string& name) {
       EXPECT_EQ(readText(p->dir.file("victim")), "a file of the user's");
       EXPECT_TRUE(S_ISLNK(lstatOf(name).st_mode));
       EXPECT_EQ(filesIn(p->dir.file("shared")), std::vector<std::string>{"mesh.ply"});
     }},
    {"a file another user left in a shared sticky directory", true,
     [](Place* p) {
       const std::string name = sharedDirectory(*p) + "/mesh.ply";
       writeText(name, "another user's mesh");
       EXPECT_EQ(chmod(name.c_str(), 0666), 0);
       EXPECT_EQ(chown(name.c_str(), kOtherUser, kOtherUser), 0);
       return name;
     },
     "",
     [](Place* p, const std::string& name) {
       EXPECT_EQ(readText(name), "new mesh");
       const struct stat info = lstatOf(name);
       EXPECT_EQ(info.st_uid, geteuid()) << "not given to the other user";
       EXPECT_EQ(info.st_mode & 07777, newFileMode());
       EXPECT_EQ(filesIn(p->dir.file("shared")), std::vector<std::string>{"mesh.ply"});
     }},
    {"a link of the user's own in a shared sticky directory", false,
     [](Place* p) {
       const std::string shared = sharedDirectory(*p);
       writeText(p->dir.file("mine"), "older mesh");
       const std::string link = shared + "/mesh.ply";
       EXPECT_EQ(symlink("../mine", link.c_str()), 0);
       return link;
     },
     "",
     [](Place* p, const std::string& name) {
       EXPECT_EQ(readText(p->dir.file("mine")), "new mesh");
       EXPECT_TRUE(S_ISLNK(lstatOf(name).st_mode));
       EXPECT_EQ(filesIn(p->dir.file("shared")), std::vector<std::string>{"mesh.ply"});
     }},
};

TEST(OutputFile, EachKindOfTarget) {
  for (const TargetCase& c : kTargets) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && geteuid() != 0) {
      std::printf("not tried without root: %s\n", c.what);
      continue;
    }
    Place place;
    const std::string name = c.make(&place);
    {
      OutputFile out;
      std::string error;
      const bool opened = out.open(name, &error);
      if (c.refusal.empty()) {
        ASSERT_TRUE(opened) << error;
        std::fputs("new mesh", out.stream());
        EXPECT_TRUE(out.commit(&error, "the mesh")) << error;
      } else {
        EXPECT_FALSE(opened);
        EXPECT_EQ(error, name + ": cannot write a file there: " + c.refusal);
      }
    }
    c.check(&place, name);
  }
}

TEST(OutputFile, NotCommittedLeavesTheOlderFile) {
  TempDir dir;
  const std::string target = dir.file("mesh.ply");
  writeText(target, "older mesh");
  {
    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.open(target, &error)) << error;
    std::fputs("half a mesh", out.stream());
  }
  EXPECT_EQ(readText(target), "older mesh");
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"mesh.ply"});
}

// /dev/stdout of a tool whose standard output the shell sent to a file
// (">", or ">>" to append): the file behind /proc's link gets the result.
// Run in a child, whose standard output can be moved.
TEST(OutputFile, StandardOutputNamedAsAFile) {
  const struct {
    int flags;
    const char* expected;
  } cases[] = {
      {O_WRONLY, "new mesh"},
      {O_WRONLY | O_APPEND, "older mesh, longer than the new one\nnew mesh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    TempDir dir;
    const std::string target = dir.file("mesh.ply");
    writeText(target, "older mesh, longer than the new one\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int fd = open(target.c_str(), c.flags);
      if (fd < 0 || dup2(fd, 1) < 0) _exit(3);
      OutputFile out;
      std::string error;
      if (!out.open("/dev/stdout", &error)) _exit(4);
      std::fputs("new mesh", out.stream());
      _exit(out.commit(&error, "the mesh") ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readText(target), c.expected);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"mesh.ply"});
  }
}

// A write the file size limit stops: the commit fails with the system's
// reason, and neither a cut file nor a temporary one is left; an older file
// stays as it was.
TEST(OutputFile, FailedCommitLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string fresh = dir.file("new.ply"), older = dir.file("older.ply");
  writeText(older, "older mesh");
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction quiet {
  }, savedAction;
  quiet.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &quiet, &savedAction), 0);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string big(100000, 'm');
  for (const std::string& name : {fresh, older}) {
    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.open(name, &error)) << error;
    const bool written = std::fwrite(big.data(), 1, big.size(), out.stream()) == big.size();
    if (!written) error = out.writeError("the mesh");
    const bool committed = written && out.commit(&error, "the mesh");
    EXPECT_FALSE(committed);
    EXPECT_EQ(error, name + ": cannot write the mesh: File too large");
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &savedAction, nullptr);
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"older.ply"});
  EXPECT_EQ(readText(older), "older mesh");
}

// A file that takes the new name while the result is written is not
// replaced: the commit says so and removes its temporary file.
TEST(OutputFile, NameTakenMeanwhileIsKept) {
  TempDir dir;
  const std::string name = dir.file("mesh.ply");
  OutputFile out;
  std::string error;
  ASSERT_TRUE(out.open(name, &error)) << error;
  std::fputs("new mesh", out.stream());
  writeText(name, "someone else's");
  EXPECT_FALSE(out.commit(&error, "the mesh"));
  EXPECT_EQ(error, name +
                       ": cannot put the mesh in place: another file of that name appeared "
                       "meanwhile: File exists");
  EXPECT_EQ(readText(name), "someone else's");
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"mesh.ply"});
}

TEST(OutputFile, WriteErrorNamesTheFileAndTheReason) {
  TempDir dir;
  const std::string name = dir.file("bad\x1b[2Jname.ply");
  OutputFile out;
  std::string error;
  ASSERT_TRUE(out.open(name, &error)) << error;
  errno = ENOSPC;
  EXPECT_EQ(
      out.writeError("the mesh"),
      "\"" + dir.path() + "/bad\\x1b[2Jname.ply\": cannot write the mesh: No space left on device");
  OutputFile standardOutput;
  ASSERT_TRUE(standardOutput.open("", &error));
  errno = EPIPE;
  EXPECT_EQ(standardOutput.writeError("the mesh"),
            "standard output: cannot write the mesh: Broken pipe");
}

// Each signal that ends a tool removes its temporary files and directories
// (here, in a child that writes and then gets the signal) and ends it by that
// signal.
TEST(OutputFile, SignalsRemoveTemporaryFiles) {
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
    SCOPED_TRACE(strsignal(signalNumber));
    struct sigaction now;
    ASSERT_EQ(sigaction(signalNumber, nullptr, &now), 0);
    if (now.sa_handler == SIG_IGN) {
      // Ignored when the tools' handlers were installed (a background job's
      // SIGINT): it stays ignored, as the tool leaves it.
      std::printf("not tried: %s is ignored here\n", strsignal(signalNumber));
      continue;
    }
    TempDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      OutputFile out;
      std::string error;
      if (!out.open(dir.file("mesh.ply"), &error)) _exit(3);
      std::fputs("half a mesh", out.stream());
      std::fflush(out.stream());
      const std::string scan = dir.file("scan.tmp");
      if (mkdir(scan.c_str(), 0700) != 0) _exit(4);
      writeText(scan + "/00000000.jpg", "a frame");
      holdTemporary(scan, true);
      kill(getpid(), signalNumber);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "status " << status;
    EXPECT_TRUE(filesIn(dir.path()).empty())
        << "left: " << (filesIn(dir.path()).empty() ? "" : filesIn(dir.path())[0]);
  }
}

}  // namespace
