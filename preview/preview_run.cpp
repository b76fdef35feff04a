#include "preview/preview_run.h"

#include <cstdio>
#include <new>

#include "preview/ply/ply_reader.h"
#include "preview/png_file.h"
#include "scan/message_text.h"

namespace {

const char kProgram[] = "quorvellintax-preview";

int refuse(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return 1;
}

// Where the faces or points went short of the budget: how many of them each
// view drew as their corners or as one pixel.
void tellOfShortBudget(const std::string& name, const PointCloud& cloud, const RenderWork& work) {
  const bool mesh = !cloud.triangles.empty();
  const size_t* count = mesh ? work.facesAsCorners : work.pointsAsPixels;
  if (count[0] == 0 && count[1] == 0 && count[2] == 0) return;
  std::fprintf(stderr,
               "%s: %s: %zu, %zu and %zu of the %zu %s drawn as %s in the front, side and top "
               "views: those filled cover up to %zu pixels for each pixel of a view and %zu "
               "for each %s\n",
               kProgram, name.c_str(), count[0], count[1], count[2],
               mesh ? cloud.triangles.size() : cloud.points.size(), mesh ? "faces" : "points",
               mesh ? "their corners" : "one pixel", kCoverPerPixel, kCoverPerFace,
               mesh ? "face" : "point");
}

}  // namespace

int runPreview(const std::string& input, const std::string& output, const PreviewOptions& options) {
  const bool standardInput = input == "-";
  const std::string name = standardInput ? "standard input" : quotedText(input);
  PointCloud cloud;
  std::string error;
  // Each step's want of memory is told as that step's, and leaves no picture:
  // the picture's file is opened only in the last.
  try {
    const bool read =
        standardInput ? readPlyStream(stdin, name, &cloud, &error) : readPly(input, &cloud, &error);
    if (!read) return refuse(error);
  } catch (const std::bad_alloc&) {
    return refuse("not enough memory for the cloud in " + name);
  }
  Raster picture;
  RenderWork work;
  try {
    picture = renderPreview(cloud, options, &work);
  } catch (const std::bad_alloc&) {
    return refuse("not enough memory for the picture of " + name);
  }
  tellOfShortBudget(name, cloud, work);
  try {
    if (!writePng(output, picture, &error)) return refuse(error);
  } catch (const std::bad_alloc&) {
    return refuse("not enough memory to write " + quotedText(output));
  }
  return 0;
}
