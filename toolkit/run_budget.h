// What a run may take of the machine, decided once at its start from the
// process's limits and the machine's memory: how many frames run at once
// (worker threads), and how much memory the decoders' whole-image buffers of
// progressive files may hold at once. Only how fast a run goes depends on
// it, never what it writes: a frame that still runs short is tried again
// alone (the program's app/frame_loop.h, the mesh tool's frame reading).
#ifndef QUORVELLINTAX_TOOLKIT_RUN_BUDGET_H_
#define QUORVELLINTAX_TOOLKIT_RUN_BUDGET_H_

#include <cstddef>

// The limits a budget is made from. 0 stands for no limit (or not known).
struct MachineLimits {
  size_t cpus = 1;              // CPUs the process may run on
  size_t freeDescriptors = 0;   // descriptors it may still open
  size_t freeAddressSpace = 0;  // address space left under RLIMIT_AS
  size_t availableMemory = 0;   // memory the machine can give (MemAvailable)
  size_t threadStackBytes = 0;  // what a thread's stack takes of the address space
};

// The limits of this process on this machine now.
MachineLimits currentMachineLimits();

struct RunBudget {
  size_t workers = 1;       // frames that may run at once, at least 1
  size_t decodeMemory = 0;  // bytes of progressive whole-image buffers at once; 0: no limit
};

// A frame that is not progressive takes about this much besides its
// thread's stack (the decoder's row buffers, the rows and the frame's
// points).
constexpr size_t FRAME_WORKING_BYTES = size_t{8} << 20;

// The budget for a run of frameCount frames within these limits: one worker
// per CPU, no more than there are frames, one descriptor each with one to
// spare, and within half of the memory and address space left, each worker
// counted with its stack and FRAME_WORKING_BYTES. Half of what is left is
// also the decoders' buffer budget.
RunBudget makeRunBudget(const MachineLimits& limits, int frameCount);

#endif  // QUORVELLINTAX_TOOLKIT_RUN_BUDGET_H_
