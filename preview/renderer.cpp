#include "preview/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "preview/bitmap_font.h"

namespace {

int labelScale(int panelSize) { return panelSize >= 256 ? 2 : 1; }

void drawPanelEdge(Raster* raster, int left, int size) {
  for (int y = 0; y < size; ++y) raster->set(left, y, kPanelEdge);
}

// The pixels a face may cover: its projected bounding box, taken to whole
// pixels and clipped to the panel, so that no loop runs outside it.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0

  size_t pixels() const {
    if (x1 < x0 || y1 < y0) return 0;
    return static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(y1 - y0 + 1);
  }
};

PixelBox faceBox(const PanelPoint* p, int size) {
  // Clipped as doubles first, so that every value taken to an int lies in
  // the panel (and NaN leaves the box empty).
  const double top = size - 1.0;
  const double x0 = std::max(0.0, std::floor(std::min({p[0].x, p[1].x, p[2].x})));
  const double x1 = std::min(top, std::ceil(std::max({p[0].x, p[1].x, p[2].x})));
  const double y0 = std::max(0.0, std::floor(std::min({p[0].y, p[1].y, p[2].y})));
  const double y1 = std::min(top, std::ceil(std::max({p[0].y, p[1].y, p[2].y})));
  PixelBox box;
  if (!(x0 <= x1 && y0 <= y1)) return box;
  box.x0 = static_cast<int>(x0);
  box.x1 = static_cast<int>(x1);
  box.y0 = static_cast<int>(y0);
  box.y1 = static_cast<int>(y1);
  return box;
}

// Draws one face into the panel at `left`: every pixel of `box` whose centre
// lies in the projected triangle and is nearer than what is there, its
// colour blended from the corners' and shaded.
void drawTriangle(const PanelPoint* p, const CloudPoint* const* corner, const PixelBox& box,
                  int left, Raster* raster, std::vector<double>* depth) {
  // The face's normal in the panel's frame (right, down, depth, all in
  // pixels); its depth part is how squarely it looks at the viewer.
  const double ux = p[1].x - p[0].x, uy = p[1].y - p[0].y, ud = p[1].depth - p[0].depth;
  const double vx = p[2].x - p[0].x, vy = p[2].y - p[0].y, vd = p[2].depth - p[0].depth;
  const double nx = uy * vd - ud * vy, ny = ud * vx - ux * vd, nd = ux * vy - uy * vx;
  const double length = std::sqrt(nx * nx + ny * ny + nd * nd);
  if (!(length > 0)) return;
  const double shade = kEdgeOnShade + (1 - kEdgeOnShade) * std::fabs(nd) / length;
  const double area = nd;  // twice the projected area, signed
  if (area == 0) return;
  for (int y = box.y0; y <= box.y1; ++y) {
    for (int x = box.x0; x <= box.x1; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      // Barycentric weights of the pixel's centre; a numerator of the other
      // sign than the area puts the centre outside, without dividing, so
      // that a centre inside has no negative weight.
      double w[3];
      bool inside = true;
      for (int i = 0; i < 3 && inside; ++i) {
        const PanelPoint& a = p[(i + 1) % 3];
        const PanelPoint& b = p[(i + 2) % 3];
        const double numerator = (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x);
        inside = area > 0 ? numerator >= 0 : numerator <= 0;
        w[i] = numerator / area;
      }
      if (!inside) continue;
      const double d = w[0] * p[0].depth + w[1] * p[1].depth + w[2] * p[2].depth;
      double& nearest = (*depth)[static_cast<size_t>(y) * static_cast<size_t>(raster->width) +
                                 static_cast<size_t>(left + x)];
      if (!(d < nearest)) continue;
      nearest = d;
      const auto channel = [&](unsigned char CloudPoint::*c) {
        const double value =
            shade * (w[0] * corner[0]->*c + w[1] * corner[1]->*c + w[2] * corner[2]->*c);
        return static_cast<unsigned char>(std::clamp(value + 0.5, 0.0, 255.0));
      };
      raster->set(
          left + x, y,
          Rgb{channel(&CloudPoint::red), channel(&CloudPoint::green), channel(&CloudPoint::blue)});
    }
  }
}

// Draws a point as a square of pointSize pixels in the panel at `left`, each
// pixel where it is nearer than what is there; returns the pixels visited.
size_t drawSplat(const PanelPoint& at, Rgb colour, int pointSize, int left, int size,
                 Raster* raster, std::vector<double>* depth) {
  const int before = (pointSize - 1) / 2;
  size_t visited = 0;
  for (int dy = 0; dy < pointSize; ++dy) {
    const int row = at.row - before + dy;
    if (row < 0 || row >= size) continue;
    for (int dx = 0; dx < pointSize; ++dx) {
      const int column = at.column - before + dx;
      if (column < 0 || column >= size) continue;
      ++visited;
      double& nearest = (*depth)[static_cast<size_t>(row) * static_cast<size_t>(raster->width) +
                                 static_cast<size_t>(left + column)];
      if (!(at.depth < nearest)) continue;
      nearest = at.depth;
      raster->set(left + column, row, colour);
    }
  }
  return visited;
}

// The pixels of box the faces of one panel may cover in all: kCoverPerPixel
// for each of its pixels and kCoverPerFace for each face.
size_t panelBudget(int size, size_t faces) {
  const size_t pixels = static_cast<size_t>(size) * static_cast<size_t>(size);
  const size_t perPixel = kCoverPerPixel * pixels;
  const size_t room = SIZE_MAX - perPixel;
  return faces > room / kCoverPerFace ? SIZE_MAX : perPixel + kCoverPerFace * faces;
}

}  // namespace

int panelMargin(int panelSize) {
  const int labelHeight = (kGlyphHeight + 4) * labelScale(panelSize);
  return std::max(panelSize / 12, labelHeight + 2);
}

Raster renderPreview(const PointCloud& cloud, const PreviewOptions& options) {
  return renderPreview(cloud, options, nullptr);
}

Raster renderPreview(const PointCloud& cloud, const PreviewOptions& options, RenderWork* work) {
  const int size = options.panelSize;
  Raster raster(3 * size, size, kBackground);
  const Framing framing = frameCloud(cloud, size, panelMargin(size), options.zUp);
  RenderWork done;

  // One depth buffer across the three panels; a splat stays in its panel.
  std::vector<double> depth(static_cast<size_t>(raster.width) * static_cast<size_t>(size),
                            std::numeric_limits<double>::infinity());
  const View views[3] = {View::kFront, View::kSide, View::kTop};
  const bool mesh = !cloud.triangles.empty();
  const size_t budget = panelBudget(size, mesh ? cloud.triangles.size() : cloud.points.size());
  const size_t square =
      static_cast<size_t>(options.pointSize) * static_cast<size_t>(options.pointSize);
  for (int panel = 0; panel < 3; ++panel) {
    const int left = panel * size;
    // The faces (or points) in file order, each filled while the boxes
    // filled in this panel stay within the budget; past it a face is drawn
    // as its corners, a point as its pixel, one pixel each.
    size_t covered = 0;
    for (const auto& t : cloud.triangles) {
      const CloudPoint* corner[3] = {&cloud.points[t[0]], &cloud.points[t[1]], &cloud.points[t[2]]};
      const PanelPoint p[3] = {projectPoint(framing, views[panel], *corner[0]),
                               projectPoint(framing, views[panel], *corner[1]),
                               projectPoint(framing, views[panel], *corner[2])};
      const PixelBox box = faceBox(p, size);
      const size_t pixels = box.pixels();
      if (pixels <= budget - covered) {
        covered += pixels;
        drawTriangle(p, corner, box, left, &raster, &depth);
        continue;
      }
      ++done.facesAsCorners[panel];
      for (int i = 0; i < 3; ++i) {
        const Rgb colour{corner[i]->red, corner[i]->green, corner[i]->blue};
        done.coveredPixels += drawSplat(p[i], colour, 1, left, size, &raster, &depth);
      }
    }
    if (mesh) {
      done.coveredPixels += covered;
      continue;
    }
    for (const CloudPoint& point : cloud.points) {
      const PanelPoint at = projectPoint(framing, views[panel], point);
      const Rgb colour{point.red, point.green, point.blue};
      const bool whole = square <= budget - covered;
      if (!whole) ++done.pointsAsPixels[panel];
      const size_t visited =
          drawSplat(at, colour, whole ? options.pointSize : 1, left, size, &raster, &depth);
      if (whole) covered += visited;
      if (!whole) done.coveredPixels += visited;
    }
    done.coveredPixels += covered;
  }

  const int scale = labelScale(size);
  const int inset = 4 * scale;
  const char* const names[3] = {"FRONT", "SIDE", "TOP"};
  for (int panel = 0; panel < 3; ++panel) {
    if (panel > 0) drawPanelEdge(&raster, panel * size, size);
    drawText(&raster, panel * size + inset, inset, names[panel], scale, kLabelColour);
  }
  const size_t count = cloud.points.size();
  std::string label = std::to_string(count) + (count == 1 ? " VERTEX" : " VERTICES");
  if (!cloud.triangles.empty()) {
    const size_t faces = cloud.triangles.size();
    label += ", " + std::to_string(faces) + (faces == 1 ? " FACE" : " FACES");
  }
  drawText(&raster, inset, size - inset - kGlyphHeight * scale, label, scale, kLabelColour);
  if (work != nullptr) *work = done;
  return raster;
}
