#include "app/frame_loop.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/frame_names.h"
#include "app/settings.h"
#include "output/ply_writer.h"
#include "profile/laser_profile.h"

namespace {

// One processed frame, as the loop reports it.
struct FrameResult {
  std::unique_ptr<float[]> profile;
  int rows = 0;
  std::string messages;    // the loaders' diagnostics, in the order they arose
  std::string fatalError;  // empty unless the decoder could not go on
};

FrameResult processFrame(int i, int frameCount) {
  // Discovery only counted frames whose number fits in an int.
  const int frameNumber = i * FRAME_SKIP;
  FrameResult result;
  result.profile = processRawFrame(laserImageName(frameNumber).c_str(),
                                   colorImageName(frameNumber).c_str(), i, frameCount,
                                   &result.rows, &result.fatalError, &result.messages);
  return result;
}

// Frames processed on worker threads, handed out in frame order. Workers take
// the next frame as long as it is fewer than `window` frames ahead of the
// one the loop waits for, so at most `window` results wait at any time.
class FramePool {
 public:
  FramePool(int frameCount, size_t workers)
      : frameCount(frameCount), window(2 * workers), slots(window) {
    for (size_t w = 0; w < workers; ++w) {
      // A thread that cannot be started leaves the work to the others.
      try {
        threads.emplace_back(&FramePool::work, this);
      } catch (const std::system_error&) {
        break;
      }
    }
  }

  ~FramePool() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    slotFreed.notify_all();
    for (std::thread& thread : threads) thread.join();
  }

  // False if no worker could be started.
  bool running() const { return !threads.empty(); }

  // Frame i's result, once it is done; frames are taken in order 0, 1, ...
  FrameResult take(int i) {
    std::unique_lock<std::mutex> lock(mutex);
    Slot& slot = slots[static_cast<size_t>(i) % window];
    resultReady.wait(lock, [&] { return slot.done; });
    FrameResult result = std::move(slot.result);
    slot.done = false;
    nextToTake = i + 1;
    lock.unlock();
    slotFreed.notify_all();
    return result;
  }

 private:
  struct Slot {
    bool done = false;
    FrameResult result;
  };

  void work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      slotFreed.wait(lock, [&] {
        return stopping || nextToClaim >= frameCount ||
               static_cast<size_t>(nextToClaim - nextToTake) < window;
      });
      if (stopping || nextToClaim >= frameCount) return;
      const int i = nextToClaim++;
      lock.unlock();
      FrameResult result = processFrame(i, frameCount);
      lock.lock();
      Slot& slot = slots[static_cast<size_t>(i) % window];
      slot.result = std::move(result);
      slot.done = true;
      resultReady.notify_all();
    }
  }

  const int frameCount;
  const size_t window;
  std::vector<Slot> slots;  // frame i waits in slot i % window
  std::mutex mutex;
  std::condition_variable resultReady, slotFreed;
  int nextToClaim = 0;  // the next frame a worker takes up
  int nextToTake = 0;   // the next frame the loop reports
  bool stopping = false;
  std::vector<std::thread> threads;
};

}  // namespace

int runFrames(int frameCount, size_t workers) {
  // No more workers than frames; one worker is the calling thread itself.
  workers = std::min(workers, static_cast<size_t>(frameCount > 0 ? frameCount : 1));
  std::unique_ptr<FramePool> pool;
  if (workers > 1) {
    pool.reset(new FramePool(frameCount, workers));
    if (!pool->running()) pool.reset();
  }

  // The frame table: every profile stays until the writer has run, since each
  // output point averages several consecutive frames.
  std::vector<std::unique_ptr<float[]>> table(static_cast<size_t>(frameCount));
  int npoints = -1;
  for (int i = 0; i < frameCount; ++i) {
    const std::string laserName = laserImageName(i * FRAME_SKIP);
    std::fprintf(stderr, "Processing frame %d/%d '%s'\r", i, frameCount, laserName.c_str());
    FrameResult frame = pool ? pool->take(i) : processFrame(i, frameCount);
    std::fputs(frame.messages.c_str(), stderr);
    if (!frame.fatalError.empty()) {
      // The decoder could not go on with one of the frame's images.
      std::fprintf(stderr, "%s\n", frame.fatalError.c_str());
      return EXIT_RUN_FAILED;
    }
    if (!(npoints == -1 || frame.rows == npoints)) {
      std::fprintf(stderr,
                   "quorvellintax: frame %d (%s) has %d profile rows but the frames before it "
                   "have %d: \"npoints == -1 || np == npoints\" does not hold\n",
                   i, laserName.c_str(), frame.rows, npoints);
      return EXIT_RUN_FAILED;
    }
    npoints = frame.rows;
    table[i] = std::move(frame.profile);
  }
  pool.reset();

  std::fputs("\nOutputting...\n", stderr);
  std::vector<const float*> frames(table.size());
  for (size_t i = 0; i < table.size(); ++i) frames[i] = table[i].get();
  outputFrames(npoints, frameCount, frames.data(), stdout);

  // A full disk or a closed standard output must not pass for a written cloud.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno;
    std::fprintf(stderr, "quorvellintax: error writing standard output: %s\n",
                 error != 0 ? std::strerror(error) : "write failed");
    return EXIT_RUN_FAILED;
  }
  return EXIT_OK;
}
