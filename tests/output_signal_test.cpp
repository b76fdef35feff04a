// quorvellintax-mesh -o FILE ended by SIGINT or SIGTERM while it reads the
// scan, as Ctrl-C or a kill does: it dies by that signal and leaves neither
// FILE nor its temporary FILE.XXXXXX behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "aids/synth/render.h"
#include "tests/test_support.h"

namespace {

const std::vector<std::string> kDefaults = {"50", "0.3", "45", "2", "2", "1", "1", "0"};

// A scan that takes the tool a good while to read: 60 frames of 320 x 240.
void writeScanToRead(const TempDir& dir) {
  const ScanSettings s = settingsFrom(kDefaults);
  const ScanGeometry g = scanGeometry(s, 320, 240, 60);
  const Shape shape = makeShape(ShapeKind::kVase, rowHeight(g, 120));
  ASSERT_TRUE(writeScan(dir.path(), shape, g, PictureOptions(), s.FRAME_SKIP));
}

// The entries of `dir` that are the mesh or its temporary file.
std::vector<std::string> meshFiles(const std::string& dir) {
  std::vector<std::string> found;
  for (const std::string& name : filesIn(dir)) {
    if (name.rfind("mesh.ply", 0) == 0) found.push_back(name);
  }
  return found;
}

// Starts the mesh tool in `dir` writing mesh.ply, standard output and error
// to `capture`, with the signals at their default actions (a test run in the
// background has SIGINT ignored).
pid_t startMesh(const std::string& dir, const std::string& capture) {
  std::vector<std::string> words = {QUORVELLINTAX_EMULATOR};
  words.push_back(QUORVELLINTAX_MESH_BINARY);
  words.push_back("-o");
  words.push_back("mesh.ply");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || std::freopen("/dev/null", "r", stdin) == nullptr ||
        std::freopen(capture.c_str(), "w", stdout) == nullptr ||
        std::freopen(capture.c_str(), "a", stderr) == nullptr) {
      _exit(127);
    }
    for (const int s : {SIGINT, SIGTERM}) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    alarm(60);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

TEST(OutputSignal, InterruptedMeshLeavesNoTemporaryFile) {
  TempDir dir, capture;
  writeScanToRead(dir);
  for (const int signalNumber : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signalNumber));
    // Sent once the temporary file is there, so while the tool reads the
    // frames; a run that ends before it is seen is tried again.
    bool sent = false;
    int status = 0;
    for (int attempt = 0; attempt < 3 && !sent; ++attempt) {
      const pid_t pid = startMesh(dir.path(), capture.file("output"));
      ASSERT_GT(pid, 0);
      bool ended = false;
      for (int poll = 0; poll < 100000 && !sent && !ended; ++poll) {
        if (meshFiles(dir.path()).size() == 1 && meshFiles(dir.path())[0] != "mesh.ply") {
          sent = kill(pid, signalNumber) == 0;
        } else {
          ended = waitpid(pid, &status, WNOHANG) == pid;
          if (!ended) usleep(200);
        }
      }
      if (!ended) {
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
      }
      if (!sent) std::remove(dir.file("mesh.ply").c_str());
    }
    ASSERT_TRUE(sent) << "the tool ended before its temporary file was seen: "
                      << readText(capture.file("output"));
    EXPECT_TRUE(WIFSIGNALED(status))
        << "status " << status << ": " << readText(capture.file("output"));
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), signalNumber);
    }
    EXPECT_TRUE(meshFiles(dir.path()).empty()) << "left: " << meshFiles(dir.path())[0];
  }
}

}  // namespace
