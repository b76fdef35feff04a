// The frame loop and the end of a run: every frame's profile in frame order,
// the check that all frames give the same number of profile rows, then the
// PLY file on standard output.
#ifndef QUORVELLINTAX_APP_FRAME_LOOP_H_
#define QUORVELLINTAX_APP_FRAME_LOOP_H_

// Exit statuses of a run.
constexpr int EXIT_OK = 0;
constexpr int EXIT_RUN_FAILED = 1;  // row-count mismatch, fatal decoder error, output error
constexpr int EXIT_BAD_SETTING = 2;

// Processes frames 0 .. frameCount - 1 and writes the point cloud. Returns the
// exit status; on a row-count mismatch or a fatal decoder error standard
// output stays empty.
int runFrames(int frameCount);

#endif  // QUORVELLINTAX_APP_FRAME_LOOP_H_
