// The frame loop and the end of a run: every frame's profile in frame order,
// the check that all frames give the same number of profile rows, then the
// PLY file on standard output.
//
// Frames are independent until the averaging, so with more than one worker
// they are processed on worker threads, a few frames ahead of the one being
// reported. What the run writes does not depend on the number of workers:
// each frame's progress line and loader messages are written in frame order,
// and the run stops at the first frame, in frame order, that fails.
#ifndef QUORVELLINTAX_APP_FRAME_LOOP_H_
#define QUORVELLINTAX_APP_FRAME_LOOP_H_

#include <cstddef>

#include "scan/scan_settings.h"
#include "toolkit/run_budget.h"

// Exit statuses of a run.
constexpr int EXIT_OK = 0;
constexpr int EXIT_RUN_FAILED = 1;  // row-count mismatch, fatal decoder error, output error
constexpr int EXIT_BAD_SETTING = 2;

// Processes frames 0 .. frameCount - 1 with budget.workers worker threads (1:
// in the calling thread) and writes the point cloud. Returns the exit status;
// on a row-count mismatch, a fatal decoder error or an unreadable laser image
// standard output stays empty.
//
// A frame that runs out of memory or file descriptors while other frames are
// under way is done again alone, and the rest of the run goes frame by frame
// in the calling thread: what a run writes never depends on how many frames
// ran at once. When the run stops, frames under way on the workers are
// dropped at once.
int runFrames(const ScanSettings& settings, int frameCount, const RunBudget& budget);

#endif  // QUORVELLINTAX_APP_FRAME_LOOP_H_
