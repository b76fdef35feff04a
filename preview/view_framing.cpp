#include "preview/view_framing.h"

#include <algorithm>
#include <cmath>

namespace {

// The point in the viewing frame, where z is up: as it is, or turned half a
// turn about x when the cloud's z grows downwards.
void viewingFrame(const CloudPoint& point, bool zUp, double out[3]) {
  out[0] = point.x;
  out[1] = zUp ? point.y : -point.y;
  out[2] = zUp ? point.z : -point.z;
}

// Offset from the panel's centre to a pixel index; the offset is bounded by
// the framing, the clamp only guards the last pixel against rounding.
int pixelIndex(double offsetPixels, int panelSize) {
  const double position = std::floor(panelSize / 2.0 + offsetPixels);
  return static_cast<int>(std::clamp(position, 0.0, panelSize - 1.0));
}

}  // namespace

Framing frameCloud(const PointCloud& cloud, int panelSize, int margin, bool zUp) {
  Framing framing;
  framing.panelSize = panelSize;
  framing.zUp = zUp;
  double low[3], high[3];
  for (size_t i = 0; i < cloud.points.size(); ++i) {
    double p[3];
    viewingFrame(cloud.points[i], zUp, p);
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = i == 0 ? p[axis] : std::min(low[axis], p[axis]);
      high[axis] = i == 0 ? p[axis] : std::max(high[axis], p[axis]);
    }
  }
  // Halves first: the box of coordinates near the double range's ends still
  // has a finite half extent and centre.
  for (int axis = 0; axis < 3 && !cloud.points.empty(); ++axis) {
    framing.centre[axis] = low[axis] / 2 + high[axis] / 2;
    framing.halfExtent = std::max(framing.halfExtent, high[axis] / 2 - low[axis] / 2);
  }
  framing.halfRoom = std::max(0.0, panelSize / 2.0 - margin);
  return framing;
}

PanelPoint projectPoint(const Framing& framing, View view, const CloudPoint& point) {
  double p[3];
  viewingFrame(point, framing.zUp, p);
  // Offsets from the centre in pixels; the quotient first, which lies in
  // -1..1, so that no step overflows however small or large the cloud.
  double d[3] = {0, 0, 0};
  if (framing.halfExtent > 0) {
    for (int axis = 0; axis < 3; ++axis)
      d[axis] = (p[axis] - framing.centre[axis]) / framing.halfExtent * framing.halfRoom;
  }
  // right, down and depth of each view, with z up in the viewing frame:
  // front looks along +y from -y, side along -x from +x, top down from +z.
  double right = 0, down = 0, depth = 0;
  switch (view) {
    case View::kFront:
      right = d[0], down = -d[2], depth = d[1];
      break;
    case View::kSide:
      right = d[1], down = -d[2], depth = -d[0];
      break;
    case View::kTop:
      right = d[0], down = -d[1], depth = -d[2];
      break;
  }
  PanelPoint out;
  out.column = pixelIndex(right, framing.panelSize);
  out.row = pixelIndex(down, framing.panelSize);
  out.depth = depth;
  out.x = framing.panelSize / 2.0 + right;
  out.y = framing.panelSize / 2.0 + down;
  return out;
}
