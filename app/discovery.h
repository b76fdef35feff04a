// Frame discovery: counts the consecutive frames, from frame 0 on, whose laser
// image can be opened in the working directory. Writes "Checking <name>\r" for
// every name it tries and "\nProcessing <N> frames...\n" at the end, to
// standard error. Color images are not looked at.
#ifndef QUORVELLINTAX_APP_DISCOVERY_H_
#define QUORVELLINTAX_APP_DISCOVERY_H_

#include <string>

// Frame i has the number i * frameSkip (FRAME_SKIP, at least 1). Stops at the
// first laser image that does not exist, or where a frame number would leave
// the int range. Returns -1, after saying why on standard error, when a laser
// image exists but cannot be opened.
int discoverFrames(int frameSkip);

// What a count of no frames or one frame found leaves out, as one line for
// standard error without its end: the laser image looked for and not found
// (quoted), in the working directory (its path, quoted), and what the cloud
// then is. Empty for two frames or more.
std::string shortScanNote(int frames, int frameSkip);

#endif  // QUORVELLINTAX_APP_DISCOVERY_H_
