#include "toolkit/processors.h"

#include <sched.h>

#include <cerrno>

size_t usableProcessorCount() {
  // The kernel's mask may be larger than a cpu_set_t; grow the set until it
  // fits (EINVAL means too small), up to 2^20 CPUs.
  for (size_t cpus = 1024; cpus <= (size_t{1} << 20); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) return 1;
    const size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    const int status = sched_getaffinity(0, size, set);
    const int error = errno;
    const int count = status == 0 ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (status == 0) return count > 0 ? static_cast<size_t>(count) : 1;
    if (error != EINVAL) return 1;
  }
  return 1;
}
