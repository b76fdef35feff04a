// libFuzzer target: arbitrary bytes as a PLY file through the tools' reader,
// from memory and within small limits so that every input stays quick, and
// a cloud it accepts through the preview's renderer at the smallest size.
// Whatever the bytes, the reader must refuse them with a fault or give a
// cloud whose every face corner is a vertex, and the renderer must draw it
// within its budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "preview/ply/ply_reader.h"
#include "preview/renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PlyLimits limits;
  limits.firstLineBytes = 16;
  limits.headerBytes = 4096;
  limits.lineBytes = 4096;
  limits.inputBytes = 1 << 16;
  limits.vertices = 4096;
  limits.faces = 4096;
  limits.triangles = 8192;
  limits.faceCorners = 64;
  limits.trailingBytes = 256;
  PlySource source(std::string_view(reinterpret_cast<const char*>(data), size), limits.inputBytes);
  PointCloud cloud;
  PlyError error;
  if (!readPlySource(&source, limits, &cloud, &error)) {
    if (error.fault == PlyFault::kNone || !cloud.points.empty()) std::abort();
    (void)plyErrorMessage("fuzz.ply", error);
    return 0;
  }
  if (cloud.points.empty() || cloud.triangles.size() > limits.triangles) std::abort();
  for (const auto& triangle : cloud.triangles)
    for (size_t corner : triangle)
      if (corner >= cloud.points.size()) std::abort();
  PreviewOptions options;
  options.panelSize = kMinPanelSize;
  options.pointSize = 1 + static_cast<int>(size % kMaxPointSize);
  options.zUp = size % 2 == 0;
  RenderWork work;
  renderPreview(cloud, options, &work);
  const size_t items = cloud.triangles.empty() ? cloud.points.size() : cloud.triangles.size();
  const unsigned long long budget =
      kCoverPerPixel * static_cast<unsigned long long>(kMinPanelSize * kMinPanelSize) +
      kCoverPerFace * static_cast<unsigned long long>(items);
  if (work.coveredPixels > 3 * budget + 3 * 3 * static_cast<unsigned long long>(items))
    std::abort();
  return 0;
}
