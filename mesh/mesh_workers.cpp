#include "mesh/mesh_workers.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "toolkit/run_budget.h"

unsigned meshWorkerCount(int frames) {
  // The machine's limits as the run found them at its first call (the frame
  // reading's), as the program decides its budget once at its start: not
  // read again from /proc for every later piece of work.
  static const MachineLimits limits = currentMachineLimits();
  const size_t count = makeRunBudget(limits, frames).workers;
  return count < MAX_MESH_WORKERS ? static_cast<unsigned>(count) : MAX_MESH_WORKERS;
}

void runOnWorkers(unsigned workers, const std::function<void()>& work) {
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto guarded = [&]() {
    try {
      work();
    } catch (...) {
      std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < workers; ++i) {
    try {
      threads.emplace_back(guarded);
    } catch (const std::system_error&) {
      break;  // the ones started and this thread do the work
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  guarded();
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

void forEachChunk(size_t count, size_t minChunk, const std::function<void(size_t, size_t)>& work) {
  if (count == 0) return;
  const size_t chunk = std::max<size_t>(1, minChunk);
  const size_t chunks = (count - 1) / chunk + 1;
  const int tasks = chunks < static_cast<size_t>(INT_MAX) ? static_cast<int>(chunks) : INT_MAX;
  const unsigned workers = meshWorkerCount(tasks);
  if (workers <= 1) {
    work(0, count);
    return;
  }
  // Chunks of about a quarter of an even share, so a slow one is evened out.
  const size_t size = std::max(chunk, count / (4 * static_cast<size_t>(workers)) + 1);
  std::atomic<size_t> next{0};
  try {
    runOnWorkers(workers, [&]() {
      for (size_t begin = next.fetch_add(size); begin < count; begin = next.fetch_add(size)) {
        work(begin, std::min(count, begin + size));
      }
    });
  } catch (const std::bad_alloc&) {
    // Short of memory beside the other workers (their stacks and buffers):
    // all of it again in this thread alone, as on one CPU.
    work(0, count);
  }
}
