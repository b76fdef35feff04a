// Helpers shared by the tests: an in-memory image with exact pixels, a
// temporary directory, frame files written with libjpeg, and a way to run the
// real quorvellintax binary and capture what it says.
#ifndef QUORVELLINTAX_TESTS_TEST_SUPPORT_H_
#define QUORVELLINTAX_TESTS_TEST_SUPPORT_H_

#include <string>
#include <utility>
#include <vector>

#include "aids/jpeg_writer.h"
#include "image/image.h"
#include "profile/laser_profile.h"
#include "scan/scan_settings.h"

// An Image whose pixels the test sets directly, without JPEG's losses.
class MemoryImage : public Image {
 public:
  MemoryImage(int w, int h, unsigned char red = 0, unsigned char green = 0, unsigned char blue = 0);
  bool load(const char*) override { return false; }
  void setPixel(int x, int y, unsigned char red, unsigned char green, unsigned char blue);
  const unsigned char* bytes() const { return samples.get(); }
};

// A fresh directory under TMPDIR, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// An RGB raster, width x height, filled with one colour.
std::vector<unsigned char> solidRaster(int width, int height, unsigned char red,
                                       unsigned char green, unsigned char blue);

// A photo-like picture of 3 bytes a pixel: smooth colour areas, edges, fine
// texture and noise in every channel (from `seed`), so that every coefficient
// of the chroma blocks and the upsampling's neighbours matter.
std::vector<unsigned char> photoRaster(int width, int height, unsigned seed);

// A laser frame: black, with a white stripe one pixel wide at column
// columns[y] of every row y (no stripe where the column is negative).
std::vector<unsigned char> stripeRaster(int width, const std::vector<int>& columns);

// Writes a JPEG, failing the current test if it cannot.
void writeFrame(const std::string& path, int width, int height,
                const std::vector<unsigned char>& samples, int components = 3,
                const JpegOptions& options = {});

// Rewrites the baseline frame header (SOF0: FF C0, length, precision, height,
// width) of the JPEG file at `path`: each of precision, width and height that
// is not -1. The data stays as it was; fails the current test if the file has
// no such header.
void patchFrameHeader(const std::string& path, int precision, int width, int height);

// The PLY header the program must write for a cloud of `vertices` points.
std::string plyHeader(long long vertices);

void writeText(const std::string& path, const std::string& text);
std::string readText(const std::string& path);
// The names of the entries of a directory, sorted.
std::vector<std::string> filesIn(const std::string& dir);

struct RunResult {
  int exitStatus = -1;  // -1 unless the program exited normally
  int signal = 0;       // the signal that ended it, or 0
  std::string out;
  std::string err;
};

// True when the tests and the program run under an emulator (a cross build's
// qemu-arm), where a few facilities of the target, such as address-space
// limits, are not there.
bool runsUnderEmulator();

// The scan settings of eight positional arguments, as the program takes them
// (for example {"50", "0.3", "45", "2", "2", "1", "1", "0"}, the defaults),
// failing the current test if they are refused.
ScanSettings settingsFrom(const std::vector<std::string>& eight);

// A picture reader for the frame extraction that hands over the rows of
// in-memory images instead of decoding files: the image named `name` as the
// sink asks for it, with the sink's pixel layout. A name it does not hold is
// refused with readJPEG's message for a file that cannot be opened.
PictureReader memoryPictures(const std::vector<std::pair<std::string, const Image*>>& images);

// Cuts the file at `path` to the first `keep` share of its bytes.
void cut(const std::string& path, double keep);

// Replaces frame `frame`'s laser image in `dir` by a link to a sparse file of
// `bytes` that starts like a JPEG: the decoder would read it to the end
// looking for a marker.
void linkToSparseFile(const TempDir& dir, int frame, long long bytes);

// The words of a command line written as one string, split at white space.
std::vector<std::string> words(const std::string& text);

// A table case's description as a test name: its letters and digits, each
// run of other characters one "_", up to its first ":".
std::string testNameOf(const char* description);

// Where the program's standard output goes.
struct RunOptions {
  std::string stdoutPath;    // a file to write it to (e.g. /dev/full); captured if empty
  bool closeStdout = false;  // run with descriptor 1 closed
  int headBytes = -1;        // when >= 0: piped into `head -c headBytes`, whose output is captured
  int cpus = 0;              // when > 0: run on the first `cpus` CPUs this process may use
  size_t openFiles = 0;      // when > 0: the program's RLIMIT_NOFILE
  size_t addressSpace = 0;   // when > 0: the program's RLIMIT_AS, in bytes
  bool native = false;       // a host tool of a cross build: run directly, not under the emulator
};

// Empty when the program's process limits can be set for it here; else why
// not: under an emulator, a sanitizer or valgrind the limits bind the tool
// itself (its shadow memory, its own descriptors).
std::string limitsUntestable();

// Runs the quorvellintax binary in `dir` with `args` (in a cross build, under
// the build's emulator), standard input from /dev/null and SIGPIPE at its
// default action, as from a shell. Standard output goes where `options` says,
// else it is captured. The run is killed (SIGALRM) after a minute.
RunResult runProgram(const std::string& dir, const std::vector<std::string>& args,
                     const RunOptions& options);

// The same with standard output to `stdoutPath` when one is given.
RunResult runProgram(const std::string& dir, const std::vector<std::string>& args,
                     const std::string& stdoutPath = "");

// The same for another of the project's binaries, by its path.
RunResult runBinary(const std::string& binary, const std::string& dir,
                    const std::vector<std::string>& args, const RunOptions& options);
RunResult runBinary(const std::string& binary, const std::string& dir,
                    const std::vector<std::string>& args, const std::string& stdoutPath = "");

// The path of the quorvellintax-preview binary.
std::string previewBinary();

#endif  // QUORVELLINTAX_TESTS_TEST_SUPPORT_H_
