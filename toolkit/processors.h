// How many processors the process may run on: the CPUs in its affinity mask,
// so that `taskset -c 0` means one. The program's frame loop and the tools
// start at most that many workers (see run_budget.h).
#ifndef QUORVELLINTAX_TOOLKIT_PROCESSORS_H_
#define QUORVELLINTAX_TOOLKIT_PROCESSORS_H_

#include <cstddef>

// At least 1, also when the mask cannot be read.
size_t usableProcessorCount();

#endif  // QUORVELLINTAX_TOOLKIT_PROCESSORS_H_
