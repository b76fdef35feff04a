// Frame discovery: counts the consecutive frames, from frame 0 on, whose laser
// image can be opened in the working directory. Writes "Checking <name>\r" for
// every name it tries and "\nProcessing <N> frames...\n" at the end, to
// standard error. Color images are not looked at.
#ifndef QUORVELLINTAX_APP_DISCOVERY_H_
#define QUORVELLINTAX_APP_DISCOVERY_H_

// Frame i has the number i * frameSkip (FRAME_SKIP, at least 1). Stops at the
// first laser image that does not exist, or where a frame number would leave
// the int range. Returns -1, after saying why on standard error, when a laser
// image exists but cannot be opened.
int discoverFrames(int frameSkip);

#endif  // QUORVELLINTAX_APP_DISCOVERY_H_
