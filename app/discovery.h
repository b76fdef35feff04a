// Frame discovery: counts the consecutive frames, from frame 0 on, whose laser
// image can be opened in the working directory. Writes "Checking <name>\r" for
// every name it tries and "\nProcessing <N> frames...\n" at the end, to
// standard error. Color images are not looked at.
#ifndef QUORVELLINTAX_APP_DISCOVERY_H_
#define QUORVELLINTAX_APP_DISCOVERY_H_

// Frame i has the number i * frameSkip (FRAME_SKIP, at least 1). Stops where
// a frame number would leave the int range.
int discoverFrames(int frameSkip);

#endif  // QUORVELLINTAX_APP_DISCOVERY_H_
