// Work items 0 .. count - 1 done on worker threads and handed out in order.
// Workers take up the next item as long as it is fewer than two items per
// worker ahead of the one being handed out, so only that many results wait at
// any time, however many items there are. The frame loop uses it for the
// frames and then for the formatting of the vertex lines.
#ifndef QUORVELLINTAX_APP_ORDERED_WORK_H_
#define QUORVELLINTAX_APP_ORDERED_WORK_H_

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

template <typename Result>
class OrderedWork {
 public:
  // Starts `workers` threads that call work(i) for i = 0, 1, ... count - 1.
  OrderedWork(int count, size_t workers, std::function<Result(int)> work)
      : count(count), window(2 * workers), work(std::move(work)), slots(window) {
    threads.reserve(workers);
    for (size_t w = 0; w < workers; ++w) {
      // A thread that cannot be started (no memory for its stack, a limit on
      // threads) leaves the work to the others.
      try {
        threads.emplace_back(&OrderedWork::run, this);
      } catch (const std::exception&) {
        break;
      }
    }
  }

  // Stops taking up items, waits for the ones under way and drops them.
  ~OrderedWork() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    slotFreed.notify_all();
    for (std::thread& thread : threads) thread.join();
  }

  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  // False if no worker could be started; take() must not be called then.
  bool running() const { return !threads.empty(); }

  // Item i's result, once it is done; items are taken in order 0, 1, ...
  Result take(int i) {
    std::unique_lock<std::mutex> lock(mutex);
    Slot& slot = slots[static_cast<size_t>(i) % window];
    resultReady.wait(lock, [&] { return slot.done; });
    Result result = std::move(slot.result);
    slot.done = false;
    nextToTake = i + 1;
    lock.unlock();
    // One slot is free: one worker may take up one more item. Waking them
    // all for each item would cost more than a small frame's work.
    slotFreed.notify_one();
    return result;
  }

 private:
  struct Slot {
    bool done = false;
    Result result{};
  };

  void run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      slotFreed.wait(lock, [&] {
        return stopping || nextToClaim >= count ||
               static_cast<size_t>(nextToClaim - nextToTake) < window;
      });
      if (stopping || nextToClaim >= count) return;
      const int i = nextToClaim++;
      lock.unlock();
      Result result = work(i);
      lock.lock();
      Slot& slot = slots[static_cast<size_t>(i) % window];
      slot.result = std::move(result);
      slot.done = true;
      // Only the loop waits for results, and only for the item it takes next.
      if (i == nextToTake) resultReady.notify_one();
    }
  }

  const int count;
  const size_t window;
  const std::function<Result(int)> work;
  std::vector<Slot> slots;  // item i waits in slot i % window
  std::mutex mutex;
  std::condition_variable resultReady, slotFreed;
  int nextToClaim = 0;  // the next item a worker takes up
  int nextToTake = 0;   // the next item handed out
  bool stopping = false;
  std::vector<std::thread> threads;
};

#endif  // QUORVELLINTAX_APP_ORDERED_WORK_H_
