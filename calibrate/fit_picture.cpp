/*
 * Builds one point cloud from a fit, renders it and saves it as a PNG with a legend beneath. The
 * cloud holds the box's outline at its fitted pose, then the same kept points twice, once under
 * the fitted geometry and once under the start geometry, so the two coloured sets differ only by
 * the settings. All of it shares one coordinate frame, with z growing with the row number.
 * Positions are checked for finiteness before anything is rendered, and the legend strip is added
 * to the finished views last.
 */
#include "calibrate/fit_picture.h"

#include <algorithm>
#include <cmath>

#include "calibrate/scanner_model.h"
#include "preview/bitmap_font.h"
#include "preview/png_file.h"
#include "preview/renderer.h"

namespace {

// Rows of each frame drawn: enough to show the sides, few enough to keep the
// picture's points apart.
constexpr int kRowsPerFrame = 6;
// Points along each edge of the outline.
constexpr int kEdgePoints = 200;

// The colours of the picture's points, and what each shows, for the legend.
constexpr Rgb kFittedColour = {60, 200, 80};
constexpr Rgb kStartColour = {230, 60, 50};
constexpr Rgb kOutlineColour = {255, 255, 255};
struct LegendEntry {
  Rgb colour;
  const char* text;  // in the bitmap font's capitals
};
// The entries reuse the constants the points are drawn with, so legend and picture cannot
// disagree; withLegend sizes its strip from this array's length.
constexpr LegendEntry kLegend[] = {
    {kFittedColour, "POINTS OF THE BOX, PLACED BY THE FITTED SETTINGS"},
    {kStartColour, "POINTS OF THE BOX, PLACED BY THE START SETTINGS"},
    {kOutlineColour, "TOP AND BOTTOM EDGES OF THE BOX AT ITS FITTED PLACE"},
};

// Which points are drawn depends on fit.kept, which runs parallel to sides.points, and on the row,
// not on g: both calls from writeFitPicture therefore place the same points.
void addPoints(const FitProblem& problem, const BoxFit& fit, const Geometry& g, Rgb colour,
               PointCloud* cloud) {
  const ModelTerms<double> model =
      modelTerms(horizontalFov(g.fov, problem.turned), g.distance, g.offset);
  const double pitch = rowPitch(verticalFov(g.fov, problem.turned), g.distance, problem.rowCount);
  // Sides 90 rows high give a stride of 15, so rows 0, 15, 30 and so on are drawn, the same ones
  // in each frame. Below 6 rows the division gives 0, and the floor of 1 keeps the remainder below
  // defined.
  const int stride = std::max(1, static_cast<int>(problem.sides.heightRows) / kRowsPerFrame);
  for (size_t i = 0; i < problem.sides.points.size(); ++i) {
    const SidePoint& point = problem.sides.points[i];
    if (!fit.kept[i] || point.row % stride != 0) continue;
    double sinTheta, cosTheta;
    frameTurn(point.frame, problem.frameCount, &sinTheta, &cosTheta);
    const double rho = modelRho(model, point.column, problem.width);
    CloudPoint p;
    p.x = rho * sinTheta;
    p.y = rho * cosTheta;
    p.z = pitch * point.row;
    p.red = colour.red;
    p.green = colour.green;
    p.blue = colour.blue;
    cloud->points.push_back(p);
  }
}

// The box's outline at its fitted place: its four vertical sides' top and
// bottom edges, at the heights the fitted settings give its rows.
void addOutline(const FitProblem& problem, const BoxFit& fit, PointCloud* cloud) {
  const Geometry& g = fit.geometry;
  const double pitch = rowPitch(verticalFov(g.fov, problem.turned), g.distance, problem.rowCount);
  // Rows count upwards in z, so the top edge is the smallest value. With no kept point both stay
  // infinite, and writeFitPicture returns false on them.
  double top = INFINITY, bottom = -INFINITY;
  for (size_t i = 0; i < problem.sides.points.size(); ++i) {
    if (!fit.kept[i]) continue;
    top = std::min(top, pitch * problem.sides.points[i].row);
    bottom = std::max(bottom, pitch * problem.sides.points[i].row);
  }
  const double c = std::cos(fit.pose.turnRad), s = std::sin(fit.pose.turnRad);
  const double hx = problem.box.width / 2, hy = problem.box.depth / 2;
  // The first corner is repeated at the end so that corners[edge + 1] also exists for the fourth
  // edge and closes the outline.
  const double corners[5][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}, {-hx, -hy}};
  for (int edge = 0; edge < 4; ++edge) {
    for (int k = 0; k < kEdgePoints; ++k) {
      // t stops at 199/200: an edge's end corner is the next edge's start, so no corner is added
      // twice.
      const double t = static_cast<double>(k) / kEdgePoints;
      const double bx = corners[edge][0] + t * (corners[edge + 1][0] - corners[edge][0]);
      const double by = corners[edge][1] + t * (corners[edge + 1][1] - corners[edge][1]);
      for (const double z : {top, bottom}) {
        CloudPoint p;
        // Turned by the fitted angle about the box's own middle first, then moved to the fitted
        // centre; the other order would swing the centre about the axis.
        p.x = fit.pose.centreX + bx * c - by * s;
        p.y = fit.pose.centreY + bx * s + by * c;
        p.z = z;
        p.red = kOutlineColour.red;
        p.green = kOutlineColour.green;
        p.blue = kOutlineColour.blue;
        cloud->points.push_back(p);
      }
    }
  }
}

// The views with the legend in a strip beneath them: a line for each
// colour, a square of it and what it shows.
Raster withLegend(const Raster& views) {
  const int scale = views.height >= 256 ? 2 : 1;
  const int inset = 4 * scale;
  const int line = (kGlyphHeight + 4) * scale;
  const int entries = static_cast<int>(sizeof kLegend / sizeof kLegend[0]);
  Raster picture(views.width, views.height + 2 * inset + entries * line, kBackground);
  // A plain copy keeps the views' rows aligned only because both rasters are equally wide.
  std::copy(views.rgb.begin(), views.rgb.end(), picture.rgb.begin());
  for (int x = 0; x < picture.width; ++x) picture.set(x, views.height, kLabelColour);
  for (int i = 0; i < entries; ++i) {
    const int top = views.height + inset + i * line + 2 * scale;
    for (int y = 0; y < kGlyphHeight * scale; ++y) {
      for (int x = 0; x < kGlyphHeight * scale; ++x) {
        picture.set(inset + x, top + y, kLegend[i].colour);
      }
    }
    drawText(&picture, inset + (kGlyphHeight + 3) * scale, top, kLegend[i].text, scale,
             kLabelColour);
  }
  return picture;
}

}  // namespace

bool writeFitPicture(const std::string& path, const FitProblem& problem, const BoxFit& fit,
                     const Geometry& start, std::string* error) {
  PointCloud cloud;
  addOutline(problem, fit, &cloud);
  addPoints(problem, fit, fit.geometry, kFittedColour, &cloud);
  addPoints(problem, fit, start, kStartColour, &cloud);
  for (const CloudPoint& p : cloud.points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      *error = "--picture: the start settings place points at no finite position";
      return false;
    }
  }
  PreviewOptions options;
  options.pointSize = 2;
  return writePng(path, withLegend(renderPreview(cloud, options)), error);
}
