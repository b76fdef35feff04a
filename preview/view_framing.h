// How the preview fits a cloud into its three orthographic views (front,
// side, top): one scale for all three, in pixels per cloud unit, so that the
// largest extent of the cloud's bounding box fills a square panel less its
// margins, and each view centred on the box's middle.
//
// The views look at the cloud with z as the height axis. This program's
// clouds have z growing downwards (z is 0 at the top image row); for them the
// cloud is looked at turned half a turn about the x axis, so that the views
// show it upright and not mirrored. Clouds with z up are looked at as they
// are.
#ifndef QUORVELLINTAX_TOOLS_PREVIEW_VIEW_FRAMING_H_
#define QUORVELLINTAX_TOOLS_PREVIEW_VIEW_FRAMING_H_

#include "preview/ply/point_cloud.h"

enum class View { kFront, kSide, kTop };

// Where one point lands in a panel: pixel column and row from the panel's
// top-left corner, and its depth (smaller is nearer the viewer).
struct PanelPoint {
  int column = 0;
  int row = 0;
  double depth = 0;
  double x = 0, y = 0;  // the place before it is taken to a pixel: column x, row y
};

struct Framing {
  int panelSize = 0;      // side of a square panel, pixels
  double centre[3] = {};  // middle of the bounding box in the viewing frame
  double halfExtent = 0;  // half the box's largest side, cloud units (0: a single place)
  double halfRoom = 0;    // pixels from a panel's centre to its margin
  bool zUp = false;       // z grows upwards in the cloud
};

// The framing of `cloud` (at least one point, finite coordinates) in panels of
// panelSize pixels with `margin` pixels left free on every side. A cloud of a
// single point, or all points equal, is shown at the panel's centre.
Framing frameCloud(const PointCloud& cloud, int panelSize, int margin, bool zUp);

// The point's place in `view`. Every point of the framed cloud lands inside
// the panel, within its margins.
PanelPoint projectPoint(const Framing& framing, View view, const CloudPoint& point);

#endif  // QUORVELLINTAX_TOOLS_PREVIEW_VIEW_FRAMING_H_
