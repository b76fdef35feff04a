/*
 * Draws a point cloud as three square panels side by side, seen from the front, the side and the
 * top. One framing, computed from the whole cloud, serves all three views. Each point becomes a
 * square splat, and a depth buffer decides which splat shows at a pixel. Panel edges and labels
 * are drawn last, so points cannot cover them.
 */
#include "tools/preview/renderer.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "tools/preview/bitmap_font.h"

namespace {

int labelScale(int panelSize) { return panelSize >= 256 ? 2 : 1; }

void drawPanelEdge(Raster* raster, int left, int size) {
  for (int y = 0; y < size; ++y) raster->set(left, y, kPanelEdge);
}

}  // namespace

// A label takes its inset of 4 plus the glyph height, both times the scale; the margin is at least
// 2 pixels more, even where a twelfth of the panel is less.
int panelMargin(int panelSize) {
  const int labelHeight = (kGlyphHeight + 4) * labelScale(panelSize);
  return std::max(panelSize / 12, labelHeight + 2);
}

Raster renderPreview(const PointCloud& cloud, const PreviewOptions& options) {
  const int size = options.panelSize;
  Raster raster(3 * size, size, kBackground);
  const Framing framing = frameCloud(cloud, size, panelMargin(size), options.zUp);

  // One depth buffer across the three panels; a splat stays in its panel.
  std::vector<double> depth(static_cast<size_t>(raster.width) * static_cast<size_t>(size),
                            std::numeric_limits<double>::infinity());
  const View views[3] = {View::kFront, View::kSide, View::kTop};
  // Splat pixels before the centre: size 3 covers -1 to 1, and size 4 covers -1 to 2.
  const int before = (options.pointSize - 1) / 2;
  for (int panel = 0; panel < 3; ++panel) {
    const int left = panel * size;
    for (const CloudPoint& point : cloud.points) {
      const PanelPoint at = projectPoint(framing, views[panel], point);
      const Rgb colour{point.red, point.green, point.blue};
      for (int dy = 0; dy < options.pointSize; ++dy) {
        const int row = at.row - before + dy;
        if (row < 0 || row >= size) continue;
        for (int dx = 0; dx < options.pointSize; ++dx) {
          const int column = at.column - before + dx;
          if (column < 0 || column >= size) continue;
          double& nearest = depth[static_cast<size_t>(row) * raster.width + left + column];
          // Smaller depths are nearer. On a tie the earlier point stays, and a NaN depth draws
          // nothing.
          if (!(at.depth < nearest)) continue;
          nearest = at.depth;
          raster.set(left + column, row, colour);
        }
      }
    }
  }

  const int scale = labelScale(size);
  const int inset = 4 * scale;
  const char* const names[3] = {"FRONT", "SIDE", "TOP"};
  for (int panel = 0; panel < 3; ++panel) {
    if (panel > 0) drawPanelEdge(&raster, panel * size, size);
    drawText(&raster, panel * size + inset, inset, names[panel], scale, kLabelColour);
  }
  const size_t count = cloud.points.size();
  const std::string label = std::to_string(count) + (count == 1 ? " VERTEX" : " VERTICES");
  drawText(&raster, inset, size - inset - kGlyphHeight * scale, label, scale, kLabelColour);
  return raster;
}
