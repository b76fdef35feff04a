#include "app/discovery.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scan/frame_count.h"
#include "scan/frame_names.h"
#include "scan/message_text.h"

int discoverFrames(int frameSkip) {
  const FrameCount count = countScanFrames(frameSkip, [](const std::string& name) {
    std::fprintf(stderr, "Checking %s\r", name.c_str());
  });
  if (count.openError != 0) {
    std::fprintf(stderr, "quorvellintax: cannot open laser image %s: %s\n",
                 count.failedName.c_str(), std::strerror(count.openError));
    return -1;
  }
  std::fprintf(stderr, "\nProcessing %d frames...\n", count.frames);
  return count.frames;
}

namespace {

// "the working directory \"/path\"", or without the path when it cannot
// be had (a directory removed under the run).
std::string workingDirectoryText() {
  char* path = getcwd(nullptr, 0);
  if (path == nullptr) return "the working directory";
  const std::string text = "the working directory " + quotedText(path);
  std::free(path);
  return text;
}

}  // namespace

std::string shortScanNote(int frames, int frameSkip) {
  if (frames >= 2 || frames < 0) return "";
  if (frames == 0) {
    return "no frames: laser image " + quotedText(laserImageName(0)) + " is not in " +
           workingDirectoryText() + ", so the cloud is empty";
  }
  // The second frame's number, frameSkip, fits in an int; the count would
  // have gone on past it otherwise.
  const std::string step = frameSkip == 1 ? "" : " at FRAME_SKIP " + std::to_string(frameSkip);
  return "1 frame only: laser image " + quotedText(laserImageName(frameSkip)) +
         ", the next frame's" + step + ", is not in " + workingDirectoryText() +
         "; a turn needs more than one frame";
}
