// Tests of the preview's framing and renderer: where points land in the
// three views, that the cloud fills the panels whatever its size, which
// point wins a pixel, and what the picture holds besides the points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "preview/bitmap_font.h"
#include "preview/renderer.h"
#include "preview/view_framing.h"

namespace {

CloudPoint point(double x, double y, double z, Rgb colour = {255, 255, 255}) {
  CloudPoint p;
  p.x = x;
  p.y = y;
  p.z = z;
  p.red = colour.red;
  p.green = colour.green;
  p.blue = colour.blue;
  return p;
}

PointCloud cloudOf(const std::vector<CloudPoint>& points) {
  PointCloud cloud;
  cloud.points = points;
  return cloud;
}

constexpr int kPanel = 100;
constexpr int kMargin = 10;

TEST(ViewFraming, LargestSideFillsThePanelInsideItsMargins) {
  // A box 4 long in x, 2 in y, 1 in z, z up: its 4 units fill the 80 pixels
  // between the margins, 20 pixels per unit in every view.
  const PointCloud cloud = cloudOf({point(-1, 0, 5), point(3, 2, 6)});
  const Framing framing = frameCloud(cloud, kPanel, kMargin, true);
  EXPECT_EQ(framing.halfExtent, 2.0);
  EXPECT_EQ(framing.halfRoom, 40.0);
  struct Case {
    View view;
    int columns[2];  // of the first and the second point
    int rows[2];
  };
  const Case cases[] = {
      {View::kFront, {10, 90}, {60, 40}},  // x to the right, z up
      {View::kSide, {30, 70}, {60, 40}},   // y to the right, z up
      {View::kTop, {10, 90}, {70, 30}},    // x to the right, y up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.view));
    const PanelPoint a = projectPoint(framing, c.view, cloud.points[0]);
    const PanelPoint b = projectPoint(framing, c.view, cloud.points[1]);
    EXPECT_EQ(a.column, c.columns[0]);
    EXPECT_EQ(b.column, c.columns[1]);
    EXPECT_EQ(a.row, c.rows[0]);
    EXPECT_EQ(b.row, c.rows[1]);
  }
}

TEST(ViewFraming, ProgramsCloudIsShownWithZGrowingDownwards) {
  // The program's z is 0 at the top image row: the point of smaller z is
  // higher up in the front and side views; with --z-up it is lower.
  const PointCloud cloud = cloudOf({point(0, 1, 0.0), point(1, 0, 0.5)});
  for (bool zUp : {false, true}) {
    SCOPED_TRACE(zUp);
    const Framing framing = frameCloud(cloud, kPanel, kMargin, zUp);
    for (View view : {View::kFront, View::kSide}) {
      const int topRow = projectPoint(framing, view, cloud.points[0]).row;
      const int bottomRow = projectPoint(framing, view, cloud.points[1]).row;
      EXPECT_EQ(topRow < bottomRow, !zUp);
    }
    // Turned, not mirrored: x stays to the right in the front view.
    EXPECT_LT(projectPoint(framing, View::kFront, cloud.points[0]).column,
              projectPoint(framing, View::kFront, cloud.points[1]).column);
  }
}

TEST(ViewFraming, SinglePointIsAtTheCentre) {
  const PointCloud cloud = cloudOf({point(7, -3, 2), point(7, -3, 2)});
  const Framing framing = frameCloud(cloud, kPanel, kMargin, false);
  EXPECT_EQ(framing.halfExtent, 0.0);
  for (View view : {View::kFront, View::kSide, View::kTop}) {
    const PanelPoint p = projectPoint(framing, view, cloud.points[0]);
    EXPECT_EQ(p.column, kPanel / 2);
    EXPECT_EQ(p.row, kPanel / 2);
  }
}

TEST(ViewFraming, ExtremeCoordinatesStayInThePanel) {
  // Near the ends of the double range the box's full extent would overflow;
  // near zero the scale would.
  const std::vector<std::vector<CloudPoint>> clouds = {
      {point(-1.7e308, 1.7e308, 0), point(1.7e308, -1.7e308, 1e308)},
      {point(0, 0, 0), point(4.9e-324, 0, -4.9e-324)},
  };
  for (const std::vector<CloudPoint>& points : clouds) {
    const PointCloud cloud = cloudOf(points);
    const Framing framing = frameCloud(cloud, kPanel, kMargin, false);
    for (View view : {View::kFront, View::kSide, View::kTop}) {
      for (const CloudPoint& p : points) {
        const PanelPoint at = projectPoint(framing, view, p);
        EXPECT_GE(at.column, kMargin);
        EXPECT_LE(at.column, kPanel - kMargin);
        EXPECT_GE(at.row, kMargin);
        EXPECT_LE(at.row, kPanel - kMargin);
      }
    }
  }
}

Rgb pixel(const Raster& raster, int x, int y) { return raster.get(x, y); }

bool operator==(Rgb a, Rgb b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

TEST(Renderer, PictureHasThreePanelsWithThePointsInTheirColours) {
  PreviewOptions options;
  options.panelSize = 200;
  options.pointSize = 1;
  const Rgb red{250, 10, 10}, blue{10, 10, 250};
  const PointCloud cloud = cloudOf({point(-1, 0, 0, red), point(1, 0, 1, blue)});
  const Raster picture = renderPreview(cloud, options);
  ASSERT_EQ(picture.width, 600);
  ASSERT_EQ(picture.height, 200);
  const Framing framing = frameCloud(cloud, 200, panelMargin(200), false);
  const View views[3] = {View::kFront, View::kSide, View::kTop};
  for (int panel = 0; panel < 3; ++panel) {
    for (const CloudPoint& p : cloud.points) {
      const PanelPoint at = projectPoint(framing, views[panel], p);
      EXPECT_TRUE(pixel(picture, panel * 200 + at.column, at.row) == (Rgb{p.red, p.green, p.blue}))
          << "panel " << panel;
    }
  }
  // Background in the panel's middle away from the points, and on the right edge.
  EXPECT_TRUE(pixel(picture, 100, 20) == kBackground);
  EXPECT_TRUE(pixel(picture, 599, 100) == kBackground);
}

TEST(Renderer, NearestPointWinsWhateverTheOrder) {
  // Both points land on the same pixels of the front view, which looks
  // along +y: the one of smaller y wins.
  const Rgb near{200, 0, 0}, far{0, 200, 0};
  PreviewOptions options;
  options.panelSize = 100;
  options.zUp = true;
  for (bool nearFirst : {true, false}) {
    SCOPED_TRACE(nearFirst);
    const CloudPoint a = point(0, -1, 0, near), b = point(0, 1, 0, far);
    const PointCloud cloud =
        cloudOf(nearFirst ? std::vector<CloudPoint>{a, b} : std::vector<CloudPoint>{b, a});
    const Raster picture = renderPreview(cloud, options);
    const Framing framing = frameCloud(cloud, 100, panelMargin(100), true);
    const PanelPoint at = projectPoint(framing, View::kFront, a);
    EXPECT_TRUE(pixel(picture, at.column, at.row) == near);
  }
}

TEST(Renderer, MeshIsDrawnAsShadedFaces) {
  // Two squares of two triangles each, z up: a red one facing the front view
  // (in the plane y = -1) and a blue one in the plane y = 1 behind it,
  // seen edge-on from the side. Front: the red face's own colour in the
  // middle, hiding the blue one; side and top see both faces edge-on.
  const Rgb red{200, 20, 20}, blue{20, 20, 200};
  PointCloud mesh = cloudOf({point(-1, -1, -1, red), point(1, -1, -1, red), point(1, -1, 1, red),
                             point(-1, -1, 1, red), point(-1, 1, -1, blue), point(1, 1, -1, blue),
                             point(1, 1, 1, blue), point(-1, 1, 1, blue)});
  mesh.triangles = {{4, 5, 6}, {4, 6, 7}, {0, 1, 2}, {0, 2, 3}};
  PreviewOptions options;
  options.panelSize = 100;
  options.zUp = true;
  const Raster picture = renderPreview(mesh, options);
  EXPECT_TRUE(pixel(picture, 50, 50) == red);
  EXPECT_TRUE(pixel(picture, 30, 70) == red);
  // Outside the squares, the background.
  EXPECT_TRUE(pixel(picture, 50, 5) == kBackground);
  // A face seen at a slant is darker than face-on, never darker than edge-on.
  PointCloud slanted = cloudOf(
      {point(-1, -1, -1, red), point(1, 1, -1, red), point(1, 1, 1, red), point(-1, -1, 1, red)});
  slanted.triangles = {{0, 1, 2}, {0, 2, 3}};
  const Rgb seen = pixel(renderPreview(slanted, options), 50, 50);
  EXPECT_LT(seen.red, red.red);
  EXPECT_GE(seen.red, static_cast<int>(red.red * kEdgeOnShade));
  EXPECT_NEAR(seen.red, red.red * (kEdgeOnShade + (1 - kEdgeOnShade) * std::sqrt(0.5)), 1);
}

TEST(Renderer, SplatsAreCutAtThePanelEdges) {
  // Splats as big as they come at the margins of 64-pixel panels reach past
  // the panel's edges: every pixel of their colour must still belong to a
  // splat of its own panel, none spilt over from the neighbour.
  PreviewOptions options;
  options.panelSize = 64;
  options.pointSize = kMaxPointSize;
  const Rgb colour{1, 2, 3};
  const PointCloud cloud = cloudOf({point(-1, 1, -1, colour), point(1, -1, 1, colour)});
  const Raster picture = renderPreview(cloud, options);
  const Framing framing = frameCloud(cloud, 64, panelMargin(64), false);
  const View views[3] = {View::kFront, View::kSide, View::kTop};
  const int before = (kMaxPointSize - 1) / 2;
  for (int panel = 0; panel < 3; ++panel) {
    std::vector<PanelPoint> centres;
    bool reachesPastRightEdge = false;
    for (const CloudPoint& p : cloud.points) {
      centres.push_back(projectPoint(framing, views[panel], p));
      reachesPastRightEdge |= centres.back().column - before + kMaxPointSize > 64;
    }
    ASSERT_TRUE(reachesPastRightEdge);
    int painted = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        if (!(pixel(picture, panel * 64 + x, y) == colour)) continue;
        ++painted;
        bool own = false;
        for (const PanelPoint& c : centres) {
          own = own || (x >= c.column - before && x < c.column - before + kMaxPointSize &&
                        y >= c.row - before && y < c.row - before + kMaxPointSize);
        }
        EXPECT_TRUE(own) << "panel " << panel << " pixel " << x << "," << y;
      }
    }
    EXPECT_GT(painted, 0);
  }
}

TEST(Renderer, LabelsNameTheViewsAndCountTheVertices) {
  PreviewOptions options;
  options.panelSize = 300;
  const PointCloud cloud = cloudOf({point(0, 0, 0, {0, 0, 0})});
  const Raster picture = renderPreview(cloud, options);
  // The count's text in the bottom-left corner: "1 VERTEX", in the label colour.
  const int scale = 2;
  const int inset = 4 * scale;
  const int top = 300 - inset - kGlyphHeight * scale;
  int lit = 0;
  for (int y = top; y < top + kGlyphHeight * scale; ++y)
    for (int x = inset; x < inset + textWidth("1 VERTEX", scale); ++x)
      lit += pixel(picture, x, y) == kLabelColour;
  EXPECT_GT(lit, 50);
  // The first glyph, '1', has its foot " ### " in its bottom row.
  const int foot = top + kGlyphHeight * scale - 1;
  EXPECT_TRUE(pixel(picture, inset, foot) == kBackground);
  for (int x = inset + scale; x < inset + 4 * scale; ++x)
    EXPECT_TRUE(pixel(picture, x, foot) == kLabelColour) << x;
  // The label stays below the area where points can land.
  EXPECT_GE(top, 300 - panelMargin(300));
}

// Copies of one large face: each is clipped to its panel, and once the
// faces filled in a panel cover the budget the rest are drawn as their
// corners, so the pixels visited stay within the budget however many copies.
TEST(Renderer, FacesFillNoMoreThanTheBudget) {
  const Rgb red{200, 20, 20};
  struct Case {
    const char* what;
    int panelSize;
    size_t copies;
    bool overBudget;
  } cases[] = {
      {"a few copies", 64, 4, false},
      {"10 000 copies at the largest size", kMaxPanelSize, 10000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A triangle facing the front view, seen edge-on from the side and the
    // top.
    PointCloud mesh = cloudOf({point(-1, 0, -1, red), point(1, 0, -1, red), point(-1, 0, 1, red)});
    mesh.triangles.assign(c.copies, {0, 1, 2});
    PreviewOptions options;
    options.panelSize = c.panelSize;
    options.pointSize = 1;
    options.zUp = true;
    RenderWork work;
    const Raster picture = renderPreview(mesh, options, &work);
    const size_t pixels = static_cast<size_t>(c.panelSize) * static_cast<size_t>(c.panelSize);
    const size_t budget = kCoverPerPixel * pixels + kCoverPerFace * c.copies;
    // The boxes filled, and three corners of a pixel each for every face
    // drawn as its corners.
    size_t asCorners = 0;
    for (size_t panel : {0, 1, 2}) {
      asCorners += work.facesAsCorners[panel];
      EXPECT_LE(work.facesAsCorners[panel], c.copies);
    }
    EXPECT_LE(work.coveredPixels, 3 * budget + 3 * asCorners);
    EXPECT_EQ(work.facesAsCorners[0] > 0, c.overBudget);
    if (c.overBudget) {
      EXPECT_LT(work.facesAsCorners[0], c.copies);
    }
    // The face filled in the front view: its corner nearest the right angle
    // and a point inside it are in its colour, the point outside the
    // background.
    const int quarter = c.panelSize / 4;
    EXPECT_TRUE(pixel(picture, c.panelSize / 2 - quarter, c.panelSize / 2 + quarter) == red);
    EXPECT_TRUE(pixel(picture, c.panelSize / 2 + quarter, c.panelSize / 2 - quarter) ==
                kBackground);
  }
}

// Points' squares are held to the same budget: past it a point is one pixel.
TEST(Renderer, PointsFillNoMoreThanTheBudget) {
  struct Case {
    const char* what;
    int pointSize;
    size_t copies;
    bool overBudget;
  } cases[] = {
      {"squares of 3 pixels", 3, 10000, false},
      {"squares of the largest size", kMaxPointSize, 10000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointCloud cloud = cloudOf({point(0, 0, 0), point(1, 1, 1)});
    cloud.points.resize(c.copies, point(0.5, 0.5, 0.5));
    PreviewOptions options;
    options.panelSize = kMinPanelSize;
    options.pointSize = c.pointSize;
    RenderWork work;
    renderPreview(cloud, options, &work);
    const size_t pixels = static_cast<size_t>(kMinPanelSize) * kMinPanelSize;
    const size_t budget = kCoverPerPixel * pixels + kCoverPerFace * c.copies;
    EXPECT_LE(work.coveredPixels, 3 * budget + 3 * c.copies);
    for (size_t panel : {0, 1, 2}) {
      EXPECT_EQ(work.pointsAsPixels[panel] > 0, c.overBudget) << panel;
      EXPECT_LT(work.pointsAsPixels[panel], c.copies);
      EXPECT_EQ(work.facesAsCorners[panel], 0u);
    }
  }
}

}  // namespace
