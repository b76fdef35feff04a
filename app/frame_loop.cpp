#include "app/frame_loop.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/memory_gate.h"
#include "app/ordered_work.h"
#include "output/ply_header.h"
#include "output/window_sums.h"
#include "profile/laser_profile.h"
#include "scan/frame_names.h"

namespace {

// A pool for `count` items of work, or none when one worker (the calling
// thread) is to do them or no thread could be started.
template <typename Result>
std::unique_ptr<OrderedWork<Result>> startWorkers(int count, size_t workers,
                                                  std::function<Result(int)> work) {
  workers = std::min(workers, static_cast<size_t>(count > 0 ? count : 1));
  if (workers <= 1) return nullptr;
  try {
    std::unique_ptr<OrderedWork<Result>> pool(new OrderedWork<Result>(count, workers, work));
    if (!pool->running()) pool.reset();
    return pool;
  } catch (const std::bad_alloc&) {
    return nullptr;  // the calling thread does the work
  }
}

// What the frames of one run share.
struct Run {
  Run(const ScanSettings& settings, int frameCount, size_t decodeMemory)
      : settings(settings), frameCount(frameCount), gate(decodeMemory) {}
  const ScanSettings& settings;
  const int frameCount;
  std::atomic<bool> cancel{false};  // raised when the workers' frames are to be dropped
  MemoryGate gate;
};

// Frame i, on a worker (whose progressive decodes pass the memory gate) or
// on the loop's own thread. Running out of memory anywhere in it makes the
// frame SHORT_OF_RESOURCES; no exception leaves it.
FrameProfile processFrame(Run& run, int i, bool onWorker) {
  try {
    // Discovery only counted frames whose number fits in an int.
    const int frameNumber = i * run.settings.FRAME_SKIP;
    JPEGReadControl control;
    control.cancel = &run.cancel;
    if (onWorker) {
      control.reserveMemory = [&run, i](size_t bytes) { return run.gate.admit(i, bytes); };
      control.releaseMemory = [&run](size_t bytes) { run.gate.release(bytes); };
    }
    const PictureReader read = [&control](const char* name, JPEGRowSink* sink, std::string* log,
                                          std::string* fatalError) {
      return readJPEG(name, sink, control, log, fatalError);
    };
    return processRawFrame(laserImageName(frameNumber).c_str(), colorImageName(frameNumber).c_str(),
                           i, run.frameCount, run.settings, read);
  } catch (const std::bad_alloc&) {
    FrameProfile frame;
    frame.outcome = FrameOutcome::SHORT_OF_RESOURCES;
    return frame;
  }
}

// The vertex lines of one frame group, or ok false if there was no memory
// for them.
struct GroupText {
  bool ok = false;
  std::string text;
};

GroupText formatGroup(const WindowSums& sums, int g) {
  GroupText group;
  try {
    sums.formatGroup(g, &group.text);
    group.ok = true;
  } catch (const std::bad_alloc&) {
    group.text.clear();
    group.text.shrink_to_fit();
  }
  return group;
}

// The workers of one phase of a run. On every way out of the run they are
// told to drop what they do (their reads stop at the next block of data),
// then joined.
template <typename Result>
class Workers {
 public:
  explicit Workers(Run& run) : run(run) {}
  ~Workers() { stop(); }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void start(int count, size_t workers, std::function<Result(int)> work) {
    pool = startWorkers(count, workers, std::move(work));
  }
  bool running() const { return pool != nullptr; }
  Result take(int i) { return pool->take(i); }

  // Drops the workers and their frames; the run goes on in the calling
  // thread.
  void stop() {
    if (pool == nullptr) return;
    run.cancel.store(true);
    run.gate.shut();
    pool.reset();
    run.cancel.store(false);
  }

 private:
  Run& run;
  std::unique_ptr<OrderedWork<Result>> pool;
};

}  // namespace

int runFrames(const ScanSettings& settings, int frameCount, const RunBudget& budget) {
  Run run(settings, frameCount, budget.decodeMemory);
  Workers<FrameProfile> frameWorkers(run);
  frameWorkers.start(frameCount, budget.workers,
                     [&run](int i) { return processFrame(run, i, true); });

  // The frames go into the window sums in frame order, each as soon as it is
  // checked; only the sums stay until the writer has run. They are made for
  // the first frame's row count, which every frame must have.
  std::unique_ptr<WindowSums> sums;
  int npoints = 0;
  for (int i = 0; i < frameCount; ++i) {
    const std::string laserName = laserImageName(i * settings.FRAME_SKIP);
    std::fprintf(stderr, "Processing frame %d/%d '%s'\r", i, frameCount, laserName.c_str());
    run.gate.setCurrent(i);
    FrameProfile result =
        frameWorkers.running() ? frameWorkers.take(i) : processFrame(run, i, false);
    if (frameWorkers.running() && (result.outcome == FrameOutcome::SHORT_OF_RESOURCES ||
                                   result.outcome == FrameOutcome::CANCELLED)) {
      // Short of memory or descriptors with other frames under way: the
      // rest of the run goes frame by frame, this frame again first, as a
      // run on one CPU would.
      frameWorkers.stop();
      result = processFrame(run, i, false);
    }
    std::fputs(result.messages.c_str(), stderr);
    switch (result.outcome) {
      case FrameOutcome::COMPLETE:
        break;
      case FrameOutcome::RUN_FAILURE:
        std::fprintf(stderr, "%s\n", result.fatalError.c_str());
        return EXIT_RUN_FAILED;
      case FrameOutcome::SHORT_OF_RESOURCES:
      case FrameOutcome::CANCELLED:
        if (!result.fatalError.empty()) std::fprintf(stderr, "%s\n", result.fatalError.c_str());
        std::fprintf(stderr,
                     "quorvellintax: not enough memory or file descriptors for frame %d (%s)\n", i,
                     laserName.c_str());
        return EXIT_RUN_FAILED;
    }
    const int rows = static_cast<int>(result.points.size());
    if (sums == nullptr) {
      npoints = rows;
      sums.reset(new (std::nothrow) WindowSums(settings, frameCount, npoints));
      if ((sums == nullptr || !sums->allocated()) && frameWorkers.running()) {
        // The workers' memory may be what the sums lack.
        frameWorkers.stop();
        sums.reset(new (std::nothrow) WindowSums(settings, frameCount, npoints));
      }
      if (sums == nullptr || !sums->allocated()) {
        std::fprintf(stderr,
                     "quorvellintax: not enough memory for the point cloud of %d frames of %d "
                     "rows\n",
                     frameCount, npoints);
        return EXIT_RUN_FAILED;
      }
    } else if (rows != npoints) {
      std::fprintf(stderr,
                   "quorvellintax: frame %d (%s) has %d profile rows but the frames before it "
                   "have %d: \"npoints == -1 || np == npoints\" does not hold\n",
                   i, laserName.c_str(), rows, npoints);
      return EXIT_RUN_FAILED;
    }
    sums->addFrame(i, result.points.data());
  }
  frameWorkers.stop();

  // The PLY file: the vertex lines of each group of frames are formatted on
  // the workers too, and written in order; a group a worker had no memory
  // for is formatted again here.
  std::fputs("\nOutputting...\n", stderr);
  writePlyHeader(sums ? sums->vertexCount() : 0, stdout);
  const int groups = sums ? sums->groups() : 0;
  const WindowSums* const windows = sums.get();
  Workers<GroupText> formatters(run);
  formatters.start(groups, budget.workers, [windows](int g) { return formatGroup(*windows, g); });
  for (int g = 0; g < groups; ++g) {
    GroupText group = formatters.running() ? formatters.take(g) : formatGroup(*windows, g);
    if (!group.ok) {
      formatters.stop();
      group = formatGroup(*windows, g);
    }
    if (!group.ok) {
      std::fputs("quorvellintax: not enough memory to write the point cloud\n", stderr);
      return EXIT_RUN_FAILED;
    }
    std::fputs(group.text.c_str(), stdout);
  }
  formatters.stop();

  // A full disk or a closed standard output must not pass for a written cloud.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno;
    std::fprintf(stderr, "quorvellintax: error writing standard output: %s\n",
                 error != 0 ? std::strerror(error) : "write failed");
    return EXIT_RUN_FAILED;
  }
  return EXIT_OK;
}
