#include "app/frame_loop.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_names.h"
#include "app/settings.h"
#include "output/ply_writer.h"
#include "profile/laser_profile.h"

int runFrames(int frameCount) {
  // The frame table: every profile stays until the writer has run, since each
  // output point averages several consecutive frames.
  std::vector<std::unique_ptr<float[]>> table(static_cast<size_t>(frameCount));
  int npoints = -1;
  for (int i = 0; i < frameCount; ++i) {
    // Discovery only counted frames whose number fits in an int.
    const int frameNumber = i * FRAME_SKIP;
    const std::string laserName = laserImageName(frameNumber);
    const std::string colorName = colorImageName(frameNumber);
    std::fprintf(stderr, "Processing frame %d/%d '%s'\r", i, frameCount, laserName.c_str());
    int np = 0;
    std::string fatalError;
    table[i] =
        processRawFrame(laserName.c_str(), colorName.c_str(), i, frameCount, &np, &fatalError);
    if (!fatalError.empty()) {
      // The decoder could not go on with one of the frame's images.
      std::fprintf(stderr, "%s\n", fatalError.c_str());
      return EXIT_RUN_FAILED;
    }
    if (!(npoints == -1 || np == npoints)) {
      std::fprintf(stderr,
                   "quorvellintax: frame %d (%s) has %d profile rows but the frames before it "
                   "have %d: \"npoints == -1 || np == npoints\" does not hold\n",
                   i, laserName.c_str(), np, npoints);
      return EXIT_RUN_FAILED;
    }
    npoints = np;
  }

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
