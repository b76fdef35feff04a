// The gate the decoders' whole-image buffers pass through on worker threads:
// at most `budget` bytes of them at once, except that the frame the loop is
// waiting for never waits (it would otherwise wait for frames that wait for
// the loop). So frames ahead of it hold back their progressive decodes when
// memory is short, and the run does not stall.
#ifndef QUORVELLINTAX_APP_MEMORY_GATE_H_
#define QUORVELLINTAX_APP_MEMORY_GATE_H_

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>

class MemoryGate {
 public:
  // budget 0: no limit.
  explicit MemoryGate(size_t budget) : budget(budget) {}
  MemoryGate(const MemoryGate&) = delete;
  MemoryGate& operator=(const MemoryGate&) = delete;

  // Takes `bytes` for frame `frame`, waiting while they do not fit and the
  // frame is ahead of the one the loop waits for. False once the gate is
  // closed (the run is stopping).
  bool admit(int frame, size_t bytes) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] {
      return closed || budget == 0 || frame <= current || bytes <= budget - std::min(used, budget);
    });
    if (closed) return false;
    used += bytes;
    return true;
  }

  void release(size_t bytes) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      used -= std::min(used, bytes);
    }
    changed.notify_all();
  }

  // The loop now waits for frame `frame`.
  void setCurrent(int frame) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      current = frame;
    }
    changed.notify_all();
  }

  // Lets every waiting and later admit() return false.
  void shut() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      closed = true;
    }
    changed.notify_all();
  }

 private:
  const size_t budget;
  size_t used = 0;
  int current = 0;
  bool closed = false;
  std::mutex mutex;
  std::condition_variable changed;
};

#endif  // QUORVELLINTAX_APP_MEMORY_GATE_H_
