// How many processors the process may run on: the CPUs in its affinity mask,
// so that `taskset -c 0` means one. The frame loop starts that many workers.
#ifndef QUORVELLINTAX_APP_PROCESSORS_H_
#define QUORVELLINTAX_APP_PROCESSORS_H_

#include <cstddef>

// At least 1, also when the mask cannot be read.
size_t usableProcessorCount();

#endif  // QUORVELLINTAX_APP_PROCESSORS_H_
