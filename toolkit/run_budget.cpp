#include "toolkit/run_budget.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "toolkit/processors.h"

namespace {

// A soft limit as a size; 0 for none.
size_t softLimit(int resource) {
  struct rlimit limit;
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return limit.rlim_cur > SIZE_MAX ? 0 : static_cast<size_t>(limit.rlim_cur);
}

// The descriptors this process has open, counted in /proc/self/fd (the
// directory's own descriptor left out); 0 if it cannot be read.
size_t openDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return 0;
  size_t count = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count > 0 ? count - 1 : 0;
}

// The process's address space in bytes, from /proc/self/statm; 0 if unknown.
size_t addressSpaceInUse() {
  FILE* file = std::fopen("/proc/self/statm", "re");
  if (file == nullptr) return 0;
  unsigned long long pages = 0;
  const bool read = std::fscanf(file, "%llu", &pages) == 1;
  std::fclose(file);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (!read || pageSize <= 0) return 0;
  const unsigned long long bytes = pages * static_cast<unsigned long long>(pageSize);
  return bytes > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(bytes);
}

// MemAvailable of /proc/meminfo, else the free pages; 0 if unknown.
size_t memoryAvailable() {
  if (FILE* file = std::fopen("/proc/meminfo", "re")) {
    char line[256];
    unsigned long long kilobytes = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, file) != nullptr) {
      found = std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1;
    }
    std::fclose(file);
    if (found) {
      const unsigned long long bytes = kilobytes * 1024;
      return bytes > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(bytes);
    }
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  const unsigned long long bytes =
      static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize);
  return bytes > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(bytes);
}

}  // namespace

MachineLimits currentMachineLimits() {
  MachineLimits limits;
  limits.cpus = usableProcessorCount();
  const size_t descriptors = softLimit(RLIMIT_NOFILE);
  if (descriptors > 0) {
    const size_t open = openDescriptors();
    // At least one: the limit is below what is open only in odd set-ups.
    limits.freeDescriptors = descriptors > open ? descriptors - open : 1;
  }
  const size_t addressSpace = softLimit(RLIMIT_AS);
  if (addressSpace > 0) {
    const size_t used = addressSpaceInUse();
    limits.freeAddressSpace = addressSpace > used ? addressSpace - used : 1;
  }
  limits.availableMemory = memoryAvailable();
  // A thread's stack takes RLIMIT_STACK of address space (8 MB by default),
  // or 2 MB where it is unlimited.
  const size_t stack = softLimit(RLIMIT_STACK);
  limits.threadStackBytes = stack > 0 ? stack : size_t{2} << 20;
  return limits;
}

RunBudget makeRunBudget(const MachineLimits& limits, int frameCount) {
  RunBudget budget;
  size_t workers = std::max<size_t>(limits.cpus, 1);
  workers = std::min(workers, static_cast<size_t>(std::max(frameCount, 1)));
  if (limits.freeDescriptors > 0) {
    workers = std::min(workers, std::max<size_t>(limits.freeDescriptors - 1, 1));
  }
  size_t memory = limits.availableMemory;
  if (limits.freeAddressSpace > 0) {
    memory = memory > 0 ? std::min(memory, limits.freeAddressSpace) : limits.freeAddressSpace;
    const size_t perWorker = limits.threadStackBytes + FRAME_WORKING_BYTES;
    workers = std::min(workers, std::max<size_t>(limits.freeAddressSpace / 2 / perWorker, 1));
  } else if (memory > 0) {
    workers = std::min(workers, std::max<size_t>(memory / 2 / FRAME_WORKING_BYTES, 1));
  }
  budget.workers = workers;
  budget.decodeMemory = memory / 2;
  return budget;
}
