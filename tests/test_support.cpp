/*
 * Prepares test inputs (rasters, JPEG frames, altered files, in-memory pictures) and runs binaries
 * as child processes. The runProgram overloads and the stdoutPath form of runBinary end in the
 * runBinary that takes RunOptions, which forks, redirects and execs the child, then reads its
 * output back with readText. patchFrameHeader and cut rewrite an existing file in place. An
 * ASSERT_ macro that fails in a helper returns from that helper alone; the calling test goes on.
 */
#include "tests/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "image/message_log.h"
#include "scan/frame_names.h"
#include "scan/parse_settings.h"

MemoryImage::MemoryImage(int w, int h, unsigned char red, unsigned char green, unsigned char blue) {
  width = w;
  height = h;
  // The cast makes the product a size_t; in int, 30000 x 30000 x 3 would overflow.
  samples.reset(new unsigned char[static_cast<size_t>(w) * h * 3]);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) setPixel(x, y, red, green, blue);
}

void MemoryImage::setPixel(int x, int y, unsigned char red, unsigned char green,
                           unsigned char blue) {
  unsigned char* p = samples.get() + offset(x, y);
  p[0] = red;
  p[1] = green;
  p[2] = blue;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorvellintax-test-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, terminated copy of the pattern.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = buffer.data();
}

TempDir::~TempDir() {
  // With an error_code, remove_all reports a file system error here instead of throwing it out of
  // the destructor, which would end the test process.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<unsigned char> solidRaster(int width, int height, unsigned char red,
                                       unsigned char green, unsigned char blue) {
  std::vector<unsigned char> samples(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < samples.size(); i += 3) {
    samples[i] = red;
    samples[i + 1] = green;
    samples[i + 2] = blue;
  }
  return samples;
}

std::vector<unsigned char> photoRaster(int width, int height, unsigned seed) {
  std::vector<unsigned char> samples(static_cast<size_t>(width) * height * 3);
  unsigned state = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1103515245u + 12345u;
      unsigned char* p = &samples[(static_cast<size_t>(y) * width + x) * 3];
      const double wave = 60 * std::sin(x / 3.0 + y / 5.0);
      // Bits 24 to 29 give -32 to 31, so red stays between 128 - 60 - 32 = 36 and 128 + 60 + 31 =
      // 219; the clamp matters only for larger amplitudes.
      const int noise = static_cast<int>((state >> 24) & 63) - 32;
      const bool edge = (x / 4 + y / 3) % 2 == 0;
      p[0] = static_cast<unsigned char>(std::fmax(0, std::fmin(255, 128 + wave + noise)));
      p[1] = static_cast<unsigned char>(edge ? 230 - (x * 7) % 50 : 20 + (y * 5) % 60);
      p[2] = static_cast<unsigned char>(((x * 37) ^ (y * 11) ^ (state >> 28)) & 0xff);
    }
  }
  return samples;
}

std::vector<unsigned char> stripeRaster(int width, const std::vector<int>& columns) {
  std::vector<unsigned char> samples =
      solidRaster(width, static_cast<int>(columns.size()), 0, 0, 0);
  for (size_t y = 0; y < columns.size(); ++y) {
    // Columns must be below width. With width 4 and columns {1, -1, 3}, row 0 sets bytes 3 to 5,
    // row 1 stays black and row 2 sets bytes (2 * 4 + 3) * 3 = 33 to 35.
    if (columns[y] < 0) continue;
    unsigned char* p = &samples[(y * width + columns[y]) * 3];
    p[0] = p[1] = p[2] = 255;
  }
  return samples;
}

void writeFrame(const std::string& path, int width, int height,
                const std::vector<unsigned char>& samples, int components,
                const JpegOptions& options) {
  ASSERT_TRUE(writeJpeg(path, width, height, components, samples, options)) << path;
}

void patchFrameHeader(const std::string& path, int precision, int width, int height) {
  std::string bytes = readText(path);
  // A file that cannot be read comes back from readText as an empty string and so fails the next
  // check.
  const size_t sof = bytes.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos) << path;
  ASSERT_LT(sof + 8, bytes.size()) << path;
  if (precision != -1) bytes[sof + 4] = static_cast<char>(precision);
  // Sizes are stored high byte first: height 481 becomes the bytes 1 and 225 (1 * 256 + 225). Two
  // bytes hold at most 65535.
  if (height != -1) {
    bytes[sof + 5] = static_cast<char>(height >> 8);
    bytes[sof + 6] = static_cast<char>(height & 0xff);
  }
  if (width != -1) {
    bytes[sof + 7] = static_cast<char>(width >> 8);
    bytes[sof + 8] = static_cast<char>(width & 0xff);
  }
  writeText(path, bytes);
}

std::string plyHeader(long long vertices) {
  return "ply\nformat ascii 1.0\ncomment Made with Quorvellintax!\nelement vertex " +
         std::to_string(vertices) +
         "\nproperty float x\nproperty float y\nproperty float z\nproperty float nx\n"
         "property float ny\nproperty float nz\nproperty uchar red\nproperty uchar green\n"
         "property uchar blue\nend_header\n";
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  ASSERT_TRUE(file.good()) << path;
}

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string readText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool runsUnderEmulator() { return !std::vector<std::string>{QUORVELLINTAX_EMULATOR}.empty(); }

ScanSettings settingsFrom(const std::vector<std::string>& eight) {
  std::vector<const char*> argv = {"quorvellintax"};
  for (const std::string& arg : eight) argv.push_back(arg.c_str());
  EXPECT_EQ(argv.size(), 9u);
  // EXPECT_EQ does not return, and ASSERT_ macros do not compile in a function with a result, so a
  // wrong count leaves here.
  if (argv.size() != 9) return defaultScanSettings();
  const ParsedSettings parsed = parseSettings(9, argv.data());
  EXPECT_EQ(parsed.error, "");
  return parsed.settings;
}

PictureReader memoryPictures(const std::vector<std::pair<std::string, const Image*>>& images) {
  // The reader copies the list but not the images, so these must outlive it. If a name occurs
  // twice, the last entry wins.
  return [images](const char* name, JPEGRowSink* sink, std::string* log, std::string* fatal) {
    fatal->clear();
    const Image* image = nullptr;
    for (const auto& named : images) {
      if (named.first == name) image = named.second;
    }
    if (image == nullptr) {
      logMessage(log, "readJPEG: No such file or directory\nreadJPEG: Can't open %s for reading\n",
                 name);
      return JPEGOutcome::REFUSED;
    }
    const size_t width = static_cast<size_t>(image->getWidth());
    const size_t height = static_cast<size_t>(image->getHeight());
    // An empty image is refused before the sink is started; pixelBytes, wants and rowBuffer are
    // called only after start has accepted the size.
    if (width == 0 || height == 0 || !sink->start(width, height, name, log)) {
      return JPEGOutcome::REFUSED;
    }
    const size_t bytes = sink->pixelBytes();
    for (size_t y = 0; y < height; ++y) {
      if (!sink->wants(y)) continue;
      unsigned char* row = sink->rowBuffer(y);
      const unsigned char* rgb = image->getRow(static_cast<int>(y));
      for (size_t x = 0; x < width; ++x) {
        std::memcpy(row + x * bytes, rgb + x * 3, 3);
        if (bytes == 4) row[x * bytes + 3] = 255;
      }
      sink->rowDone(y);
    }
    return JPEGOutcome::LOADED;
  };
}

namespace {

// Lowers the soft limit of a resource.
bool setLimit(int resource, size_t value) {
  struct rlimit limit;
  if (getrlimit(resource, &limit) != 0) return false;
  limit.rlim_cur = static_cast<rlim_t>(value);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max) return false;
  return setrlimit(resource, &limit) == 0;
}

// Narrows the calling process's affinity mask to the first `count` CPUs in it.
bool keepFirstCpus(int count) {
  cpu_set_t allowed, kept;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  CPU_ZERO(&kept);
  int taken = 0;
  // If this process may use CPUs 2, 3 and 6, a count of 2 keeps 2 and 3; a count of 5 keeps all
  // three.
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &kept);
      ++taken;
    }
  }
  return sched_setaffinity(0, sizeof kept, &kept) == 0;
}

// Waits for a child; false if it cannot be waited for.
bool waitFor(pid_t pid, int* status) { return pid > 0 && waitpid(pid, status, 0) == pid; }

}  // namespace

#ifndef QUORVELLINTAX_PREVIEW_BINARY
#define QUORVELLINTAX_PREVIEW_BINARY ""  // a build without libpng has no preview
#endif
std::string previewBinary() { return QUORVELLINTAX_PREVIEW_BINARY; }

RunResult runBinary(const std::string& binary, const std::string& dir,
                    const std::vector<std::string>& args, const RunOptions& options) {
  TempDir capture;
  const bool piped = options.headBytes >= 0;
  const bool toFile = !options.stdoutPath.empty();
  const std::string outPath = toFile ? options.stdoutPath : capture.file("stdout");
  const std::string errPath = capture.file("stderr");
  // A cross build's program runs under its emulator: the emulator's words come
  // first, then the program and its arguments.
  std::vector<std::string> words = {QUORVELLINTAX_EMULATOR};
  if (options.native) words.clear();
  words.push_back(binary);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must be complete by now and stay unchanged
  // until execv.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  RunResult result;
  int pipeEnds[2] = {-1, -1};
  if (piped && pipe(pipeEnds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return result;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // Files are opened before chdir, so a relative stdoutPath is taken from the test's directory,
    // while a relative binary path is looked up from dir. A set-up failure exits with 127, a limit
    // that cannot be set with 126.
    const int out = piped ? pipeEnds[1] : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // The child's copy of the pipe's read end must go, or it would get no SIGPIPE once head has
    // quit; without a pipe that entry is -1 and is skipped.
    for (int fd : {out, err, in, pipeEnds[0]}) {
      if (fd > 2) close(fd);
    }
    if (options.closeStdout) close(1);
    // Limits come after the opens and dup2 calls, which a low RLIMIT_NOFILE could otherwise make
    // fail. Affinity, limits and the alarm stay in force across execv.
    if (options.cpus > 0 && !keepFirstCpus(options.cpus)) _exit(126);
    if (options.openFiles > 0 && !setLimit(RLIMIT_NOFILE, options.openFiles)) _exit(126);
    if (options.addressSpace > 0 && !setLimit(RLIMIT_AS, options.addressSpace)) _exit(126);
    signal(SIGPIPE, SIG_DFL);
    alarm(60);  // a hang becomes SIGALRM, not a stuck test run
    execv(argv[0], argv.data());
    _exit(127);
  }
  pid_t head = -1;
  if (piped) {
    head = fork();
    if (head == 0) {
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0) _exit(127);
      dup2(pipeEnds[0], 0);
      dup2(out, 1);
      close(pipeEnds[0]);
      // head sees the end of its input only when each copy of the write end is closed, its own
      // included.
      close(pipeEnds[1]);
      close(out);
      const std::string count = std::to_string(options.headBytes);
      execlp("head", "head", "-c", count.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The parent closes both ends too: an open write end would keep head waiting, an open read end
    // would keep the program from getting SIGPIPE.
    close(pipeEnds[0]);
    close(pipeEnds[1]);
  }
  int status = 0;
  int headStatus = 0;
  const bool waited = waitFor(pid, &status);
  // waitFor turns down the -1 of a failed fork, which waitpid would take as any child. Once head
  // has ended, its output file is complete.
  if (!waited || (piped && (!waitFor(head, &headStatus) || headStatus != 0))) {
    ADD_FAILURE() << "could not run " << binary;
    return result;
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  // Output sent to a caller's file is not read back; /dev/full, for one, would supply zeros
  // without end.
  if (!toFile) result.out = readText(outPath);
  result.err = readText(errPath);
  return result;
}

RunResult runBinary(const std::string& binary, const std::string& dir,
                    const std::vector<std::string>& args, const std::string& stdoutPath) {
  RunOptions options;
  options.stdoutPath = stdoutPath;
  return runBinary(binary, dir, args, options);
}

RunResult runProgram(const std::string& dir, const std::vector<std::string>& args,
                     const RunOptions& options) {
  return runBinary(QUORVELLINTAX_BINARY, dir, args, options);
}

RunResult runProgram(const std::string& dir, const std::vector<std::string>& args,
                     const std::string& stdoutPath) {
  return runBinary(QUORVELLINTAX_BINARY, dir, args, stdoutPath);
}

std::string limitsUntestable() {
  if (runsUnderEmulator()) return "the program runs under an emulator";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return "the program is built with a sanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return "the program is built with a sanitizer";
#endif
#endif
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload != nullptr && std::strstr(preload, "vgpreload") != nullptr) {
    return "the program runs under valgrind";
  }
  return "";
}

std::string testNameOf(const char* description) {
  std::string name;
  for (const char* p = description; *p != '\0' && *p != ':'; ++p) {
    // "5 rows, 2 -- x: note" becomes 5_rows_2_x. The cast is needed because isalnum is undefined
    // for negative char values.
    if (std::isalnum(static_cast<unsigned char>(*p)) != 0) {
      name += *p;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> result;
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

void cut(const std::string& path, double keep) {
  const std::string whole = readText(path);
  // The product is rounded down: half of 1001 bytes keeps 500. substr caps a keep above 1 at the
  // whole file.
  writeText(path, whole.substr(0, static_cast<size_t>(static_cast<double>(whole.size()) * keep)));
}

void linkToSparseFile(const TempDir& dir, int frame, long long bytes) {
  const std::string sparse = dir.file("sparse.bin");
  // truncate extends these two bytes with a hole that reads as zeros. Calls for the same dir share
  // sparse.bin, so a later one also changes what earlier links show.
  writeText(sparse, "\xff\xd8");
  ASSERT_EQ(truncate(sparse.c_str(), bytes), 0);
  // symlink fails if the name exists, so an earlier image is removed first; it may also be absent.
  std::remove(dir.file(laserImageName(frame)).c_str());
  ASSERT_EQ(symlink(sparse.c_str(), dir.file(laserImageName(frame)).c_str()), 0);
}
