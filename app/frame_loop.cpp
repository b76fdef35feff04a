#include "app/frame_loop.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_names.h"
#include "app/ordered_work.h"
#include "app/settings.h"
#include "output/ply_writer.h"
#include "output/window_sums.h"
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
  result.profile =
      processRawFrame(laserImageName(frameNumber).c_str(), colorImageName(frameNumber).c_str(), i,
                      frameCount, &result.rows, &result.fatalError, &result.messages);
  return result;
}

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

int runFrames(int frameCount, size_t workers) {
  const std::function<FrameResult(int)> frame = [frameCount](int i) {
    return processFrame(i, frameCount);
  };
  std::unique_ptr<OrderedWork<FrameResult>> pool = startWorkers(frameCount, workers, frame);

  // The frames go into the window sums in frame order, each as soon as it is
  // checked; only the sums stay until the writer has run.
  std::unique_ptr<float[]> sums;
  int npoints = -1;
  for (int i = 0; i < frameCount; ++i) {
    const std::string laserName = laserImageName(i * FRAME_SKIP);
    std::fprintf(stderr, "Processing frame %d/%d '%s'\r", i, frameCount, laserName.c_str());
    FrameResult result = pool ? pool->take(i) : frame(i);
    std::fputs(result.messages.c_str(), stderr);
    if (!result.fatalError.empty()) {
      // The decoder could not go on with one of the frame's images.
      std::fprintf(stderr, "%s\n", result.fatalError.c_str());
      return EXIT_RUN_FAILED;
    }
    if (!(npoints == -1 || result.rows == npoints)) {
      std::fprintf(stderr,
                   "quorvellintax: frame %d (%s) has %d profile rows but the frames before it "
                   "have %d: \"npoints == -1 || np == npoints\" does not hold\n",
                   i, laserName.c_str(), result.rows, npoints);
      return EXIT_RUN_FAILED;
    }
    if (npoints == -1) {
      npoints = result.rows;
      sums = newWindowSums(npoints, frameCount);
      if (sums == nullptr) {
        std::fprintf(stderr,
                     "quorvellintax: not enough memory for the point cloud of %d frames of %d "
                     "rows\n",
                     frameCount, npoints);
        return EXIT_RUN_FAILED;
      }
    }
    addToWindowSums(result.profile.get(), i, npoints, frameCount, sums.get());
  }
  pool.reset();

  // The PLY file: the vertex lines of each group of frames are formatted on
  // the workers too, and written in order.
  std::fputs("\nOutputting...\n", stderr);
  writePlyHeader(npoints, frameCount, stdout);
  const int groups = vertexGroups(frameCount);
  const float* const windowSums = sums.get();
  const std::function<std::string(int)> format = [npoints, windowSums](int g) {
    std::string text;
    formatVertexGroup(g, npoints, windowSums, &text);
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
