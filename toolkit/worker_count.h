// How many worker threads a tool runs its per-frame work on: one per CPU the
// process may run on (its affinity mask, as taskset sets it), at least 1.
// The tools' results never depend on it.
#ifndef QUORVELLINTAX_TOOLKIT_WORKER_COUNT_H_
#define QUORVELLINTAX_TOOLKIT_WORKER_COUNT_H_

#include <cstddef>

size_t workerCount();

#endif  // QUORVELLINTAX_TOOLKIT_WORKER_COUNT_H_
