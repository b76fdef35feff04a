// The preview picture of a point cloud: three square panels side by side,
// front, side and top view (see view_framing.h), each point splatted as a
// square of its colour, the nearest point winning every pixel (a depth
// buffer; of equally near points the first in the file wins), on a neutral
// grey background, with each view's name and the vertex count written in
// the built-in font. A mesh (a cloud with triangles) is drawn as its faces
// instead, each pixel in the colours of its corners blended across the face
// and shaded by how squarely the face looks at the viewer, with the vertex
// and face counts.
//
// The work is bounded by the picture: each face is clipped to its panel
// before any pixel is visited, and the faces' boxes filled in a panel add up
// to at most kCoverPerPixel per pixel of the panel and kCoverPerFace per
// face; a face past that budget (in file order) is drawn as its corners, one
// pixel each. Points' squares are held to the same budget (kCoverPerFace for
// each point), a point past it drawn as one pixel.
#ifndef QUORVELLINTAX_TOOLS_PREVIEW_RENDERER_H_
#define QUORVELLINTAX_TOOLS_PREVIEW_RENDERER_H_

#include <cstddef>

#include "preview/ply/point_cloud.h"
#include "preview/raster.h"
#include "preview/view_framing.h"

struct PreviewOptions {
  int panelSize = 400;  // pixels; the picture is 3 * panelSize by panelSize
  int pointSize = 3;    // side of a point's square, pixels
  bool zUp = false;     // the cloud's z grows upwards (this program's grows downwards)
};

constexpr int kMinPanelSize = 64;
constexpr int kMaxPanelSize = 2048;
constexpr int kMaxPointSize = 32;

// The background and the label colour.
constexpr Rgb kBackground = {72, 72, 72};
constexpr Rgb kLabelColour = {224, 224, 224};
constexpr Rgb kPanelEdge = {104, 104, 104};

// The margin kept free on every side of a panel for its labels.
int panelMargin(int panelSize);

// The share of a face's colour it keeps when seen edge-on; face-on it keeps
// all of it.
constexpr double kEdgeOnShade = 0.3;

// A face's pixel box (its bounding box clipped to the panel), or a point's
// square, may be filled while those filled in the panel stay within these:
// so many for each pixel of the panel and for each face (or point).
constexpr size_t kCoverPerPixel = 16;
constexpr size_t kCoverPerFace = 64;

// What a rendering did: the pixels its faces' boxes and its points' squares
// covered (visited) in all three panels, and in each panel (front, side,
// top) the faces drawn as their corners and the points drawn as one pixel
// for want of budget.
struct RenderWork {
  unsigned long long coveredPixels = 0;
  size_t facesAsCorners[3] = {0, 0, 0};
  size_t pointsAsPixels[3] = {0, 0, 0};
};

// Renders `cloud` (at least one point, finite coordinates) with the options,
// whose sizes lie in kMinPanelSize..kMaxPanelSize and 1..kMaxPointSize.
Raster renderPreview(const PointCloud& cloud, const PreviewOptions& options);

// As above, with what it did in *work.
Raster renderPreview(const PointCloud& cloud, const PreviewOptions& options, RenderWork* work);

#endif  // QUORVELLINTAX_TOOLS_PREVIEW_RENDERER_H_
