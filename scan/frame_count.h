// Counting a scan's frames, quietly: the consecutive frames from frame 0 on
// whose laser image is in the working directory, by the program's rule that
// only a laser image that is not there ends the scan. One that is there but
// cannot be opened stops the count with its reason: a scan with a hole must
// not pass for a shorter one, with every later frame's angle wrong. Color
// images are not looked at. The program's discovery and the tools count with
// it and say what they want around it.
#ifndef QUORVELLINTAX_SCAN_FRAME_COUNT_H_
#define QUORVELLINTAX_SCAN_FRAME_COUNT_H_

#include <functional>
#include <string>

struct FrameCount {
  int frames = 0;          // frames counted
  int openError = 0;       // errno of a laser image that is there but cannot be opened; 0 if none
  std::string failedName;  // that laser image's name
};

// Frame i has the number i * frameSkip (FRAME_SKIP, at least 1); the count
// also ends where a frame number would leave the int range. `trying`, if
// given, is called with each laser image's name before it is opened.
FrameCount countScanFrames(int frameSkip,
                           const std::function<void(const std::string&)>& trying = nullptr);

#endif  // QUORVELLINTAX_SCAN_FRAME_COUNT_H_
