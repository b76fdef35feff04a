// Worker threads for the box fit's work on its points: a job over items
// 0 .. count - 1 is cut into chunks of a fixed size, which the workers,
// the calling thread among them, take one after the other. Every item is
// written by whichever worker takes its chunk and read by no other, and any
// sum over the items stays with the caller, in item order: what a job leaves
// is the same on any number of workers.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_POINT_WORKERS_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_POINT_WORKERS_H_

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

// Points a worker takes at a time: enough to outweigh the hand-over, few
// enough to share a few thousand points out among many workers.
constexpr size_t POINT_CHUNK = 256;

class PointWorkers {
 public:
  using Job = std::function<void(size_t first, size_t last)>;

  // Up to `workers` workers in all: the calling thread and threads started
  // for the others. A thread that cannot be started (a limit on threads, no
  // memory for its stack) leaves its share to the rest.
  explicit PointWorkers(size_t workers) {
    try {
      threads.reserve(workers > 1 ? workers - 1 : 0);
      for (size_t w = 1; w < workers; ++w) threads.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
  }

  ~PointWorkers() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads) thread.join();
  }

  PointWorkers(const PointWorkers&) = delete;
  PointWorkers& operator=(const PointWorkers&) = delete;

  // Runs job(first, last) on every chunk of `chunk` items (at least 1) of
  // items 0 .. count - 1 and returns once all are done. The job must not
  // throw.
  void runChunks(size_t count, size_t chunk, const Job& job) {
    if (threads.empty() || count <= chunk) {
      if (count > 0) job(0, count);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      chunkSize = std::max<size_t>(1, chunk);
      current = &job;
      total = count;
      next = 0;
      busy = threads.size();
      ++generation;
    }
    wake.notify_all();
    work();
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [this] { return busy == 0; });
    current = nullptr;
  }

 private:
  // Takes chunks of the current job until none is left.
  void work() {
    const size_t chunks = (total + chunkSize - 1) / chunkSize;
    for (size_t taken = 0; taken < chunks; ++taken) {
      const size_t chunk = next.fetch_add(1);
      if (chunk >= chunks) return;
      const size_t first = chunk * chunkSize;
      (*current)(first, std::min(total, first + chunkSize));
    }
  }

  // A started thread: each job once, until the workers stop.
  void serve() {
    size_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stopping || generation != seen; });
      if (stopping) return;
      seen = generation;
      lock.unlock();
      work();
      lock.lock();
      if (--busy == 0) done.notify_one();
    }
  }

  std::vector<std::thread> threads;
  std::mutex mutex;
  std::condition_variable wake, done;
  bool stopping = false;
  size_t generation = 0;
  size_t busy = 0;  // started threads still on the current job
  const Job* current = nullptr;
  size_t total = 0, chunkSize = 1;
  std::atomic<size_t> next{0};
};

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_POINT_WORKERS_H_
