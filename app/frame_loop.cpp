#include "app/frame_loop.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
  std::unique_ptr<OrderedWork<Result>> pool(new OrderedWork<Result>(count, workers, work));
  if (!pool->running()) pool.reset();
  return pool;
}

}  // namespace

int runFrames(const ScanSettings& settings, int frameCount, size_t workers) {
  const std::function<FrameProfile(int)> frame = [&settings, frameCount](int i) {
    // Discovery only counted frames whose number fits in an int.
    const int frameNumber = i * settings.FRAME_SKIP;
    return processRawFrame(laserImageName(frameNumber).c_str(), colorImageName(frameNumber).c_str(),
                           i, frameCount, settings);
  };
  std::unique_ptr<OrderedWork<FrameProfile>> pool = startWorkers(frameCount, workers, frame);

  // The frames go into the window sums in frame order, each as soon as it is
  // checked; only the sums stay until the writer has run. They are made for
  // the first frame's row count, which every frame must have.
  std::unique_ptr<WindowSums> sums;
  int npoints = 0;
  for (int i = 0; i < frameCount; ++i) {
    const std::string laserName = laserImageName(i * settings.FRAME_SKIP);
    std::fprintf(stderr, "Processing frame %d/%d '%s'\r", i, frameCount, laserName.c_str());
    const FrameProfile result = pool ? pool->take(i) : frame(i);
    std::fputs(result.messages.c_str(), stderr);
    if (!result.fatalError.empty()) {
      // The decoder could not go on with one of the frame's images.
      std::fprintf(stderr, "%s\n", result.fatalError.c_str());
      return EXIT_RUN_FAILED;
    }
    const int rows = static_cast<int>(result.points.size());
    if (sums == nullptr) {
      npoints = rows;
      sums.reset(new WindowSums(settings, frameCount, npoints));
      if (!sums->allocated()) {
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
  pool.reset();

  // The PLY file: the vertex lines of each group of frames are formatted on
  // the workers too, and written in order.
  std::fputs("\nOutputting...\n", stderr);
  writePlyHeader(sums ? sums->vertexCount() : 0, stdout);
  const int groups = sums ? sums->groups() : 0;
  const WindowSums* const windows = sums.get();
  const std::function<std::string(int)> format = [windows](int g) {
    std::string text;
    windows->formatGroup(g, &text);
    return text;
  };
  std::unique_ptr<OrderedWork<std::string>> formatters = startWorkers(groups, workers, format);
  for (int g = 0; g < groups; ++g) {
    std::fputs((formatters ? formatters->take(g) : format(g)).c_str(), stdout);
  }
  formatters.reset();

  // A full disk or a closed standard output must not pass for a written cloud.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno;
    std::fprintf(stderr, "quorvellintax: error writing standard output: %s\n",
                 error != 0 ? std::strerror(error) : "write failed");
    return EXIT_RUN_FAILED;
  }
  return EXIT_OK;
}
