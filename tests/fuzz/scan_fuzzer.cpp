// libFuzzer target: arbitrary bytes as the laser and colour images of a
// two-frame scan in a directory of its own, read as the mesh tool reads a
// scan (readScanSamples) and as the calibration does (readScanColumns).
// Checks their promises: a scan that reads has one sample or row per
// examined row of every frame, and one that does not says why.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calibrate/scan_columns.h"
#include "mesh/scan_samples.h"

namespace {

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "scan_fuzzer: %s\n", what);
    std::abort();
  }
}

// The scan's directory, made once. The tools read their frames from the
// working directory, so each input is read from there, and the fuzzer's own
// directory (where it finds its inputs by relative names) restored after.
const std::string& scanDirectory() {
  static const std::string path = [] {
    char name[] = "/tmp/scan-fuzzer.XXXXXX";
    check(mkdtemp(name) != nullptr, "cannot make the scan directory");
    return std::string(name);
  }();
  return path;
}

void writeFile(const char* name, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(name, "wb");
  check(file != nullptr && std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0,
        "cannot write a frame");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  check(home >= 0 && chdir(scanDirectory().c_str()) == 0, "cannot enter the scan directory");
  // Frame 0 has the input as both of its images, frame 1 as its laser image
  // alone (its colour image missing).
  writeFile("00000000.jpg", data, size);
  writeFile("a00000000.jpg", data, size);
  writeFile("00000001.jpg", data, size);
  std::remove("a00000001.jpg");

  const ScanSettings settings = defaultScanSettings();
  ScanSamples samples;
  std::string error;
  if (readScanSamples(settings, 2, false, &samples, &error)) {
    check(samples.frames == 2, "samples of another frame count");
    check(samples.samples.size() ==
              static_cast<size_t>(samples.frames) * static_cast<size_t>(samples.rows),
          "samples other than one per examined row");
  } else {
    check(!error.empty(), "the mesh's reading failed without a reason");
  }

  ScanColumns columns;
  error.clear();
  if (readScanColumns(settings, &columns, &error)) {
    check(columns.frames.size() == 2, "columns of another frame count");
    for (const std::vector<RowColumn>& frame : columns.frames) {
      check(frame.size() == static_cast<size_t>(columns.rowCount),
            "columns other than one per examined row");
    }
  } else {
    check(!error.empty(), "the calibration's reading failed without a reason");
  }
  check(fchdir(home) == 0 && close(home) == 0, "cannot go back to the fuzzer's directory");
  return 0;
}
