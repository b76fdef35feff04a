// mesh-accuracy: how far quorvellintax-mesh's mesh of a synthesised scan lies
// from the object's true surface. Reads the mesh (PLY) on standard input;
// takes the synthesiser's options and settings, which describe the scan.
//
// Figures, each distance also in pixel equivalents (the length one picture
// column covers at the point's distance from the axis, or one row's height
// for the flat top and bottom):
// - the vertices: RMS, 95th percentile and largest distance, and the share
//   more than STRAY_DISTANCE off ("stray");
// - points sampled on the faces of the seen surface (faces whose longest
//   edge is at most CAP_EDGE_FACTOR times the median edge: the grid's);
// - the other faces, the closed top and bottom (and filled holes): their
//   sampled points' height from the nearest of the object's true top and
//   bottom planes, where it has them flat (cylinder, box).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/ply/ply_reader.h"
#include "tools/synth/scan_model.h"
#include "tools/synth/shapes.h"
#include "tools/synth/synth_options.h"

namespace {

constexpr double STRAY_DISTANCE = 0.0005;  // 0.5 mm in the default scanner's metres
constexpr double CAP_EDGE_FACTOR = 3;

struct Figures {
  std::vector<double> distance, pixels;
  void add(double d, double px) {
    distance.push_back(d);
    pixels.push_back(px);
  }
  static double rms(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x * x;
    return v.empty() ? 0 : std::sqrt(sum / v.size());
  }
  static double percentile(std::vector<double> v, double share) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(share * v.size()))];
  }
  void print(const char* what) const {
    std::printf("%-26s %7zu: rms %.3g p95 %.3g max %.3g | rms %.3f p95 %.3f max %.3f px\n", what,
                distance.size(), rms(distance), percentile(distance, 0.95),
                distance.empty() ? 0 : *std::max_element(distance.begin(), distance.end()),
                rms(pixels), percentile(pixels, 0.95),
                pixels.empty() ? 0 : *std::max_element(pixels.begin(), pixels.end()));
  }
};

}  // namespace

int main(int argc, char** argv) {
  SynthOptions options;
  std::string error;
  if (!parseSynthOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "mesh-accuracy: %s\nusage: mesh-accuracy %s < MESH.ply\n", error.c_str(),
                 SYNTH_USAGE);
    return 2;
  }
  const std::string text((std::istreambuf_iterator<char>(std::cin)),
                         std::istreambuf_iterator<char>());
  PointCloud mesh;
  if (!parsePly(text, "standard input", &mesh, &error)) {
    std::fprintf(stderr, "mesh-accuracy: %s\n", error.c_str());
    return 2;
  }
  const std::string key = "comment the program's cloud: x, -y, ";
  const size_t at = text.find(key);
  if (at == std::string::npos || at > text.find("end_header")) {
    std::fprintf(stderr, "mesh-accuracy: not a mesh of quorvellintax-mesh\n");
    return 2;
  }
  const double base = std::strtod(text.c_str() + at + key.size(), nullptr);
  const Shape& shape = options.shape;
  const ScanGeometry& g = options.geometry;

  // The program's coordinates of a mesh point.
  struct P {
    double x, y, z;
  };
  const auto program = [&](double x, double y, double z) { return P{x, -y, base - z}; };
  // One column's length at distance r from the axis.
  const auto columnLength = [&](double r) {
    const double c = rhoColumn(g, r);
    return std::fabs(columnRho(g, c + 0.5) - columnRho(g, c - 0.5));
  };
  const double rowLength = std::fabs(rowHeight(g, 1) - rowHeight(g, 0));
  const auto surface = [&](const P& p, Figures* f) {
    const double d = std::fabs(surfaceDistance(shape, p.x, p.y, p.z));
    f->add(d, d / columnLength(std::hypot(p.x, p.y)));
  };

  Figures vertices, seen, caps;
  size_t stray = 0;
  std::vector<P> points;
  for (const CloudPoint& v : mesh.points) {
    points.push_back(program(v.x, v.y, v.z));
    surface(points.back(), &vertices);
    if (vertices.distance.back() > STRAY_DISTANCE) ++stray;
  }
  std::vector<double> edges;
  const auto longest = [&](const std::array<size_t, 3>& t) {
    double m = 0;
    for (int i = 0; i < 3; ++i) {
      const P &a = points[t[i]], &b = points[t[(i + 1) % 3]];
      m = std::max(m, std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                                (a.z - b.z) * (a.z - b.z)));
    }
    return m;
  };
  for (const auto& t : mesh.triangles) edges.push_back(longest(t));
  const double median = Figures::percentile(edges, 0.5);
  const bool flatEnds = shape.kind == ShapeKind::kCylinder || shape.kind == ShapeKind::kBox;
  const double top = shapeTop(shape), bottom = shapeBottom(shape);
  const double weights[4][3] = {{1 / 3.0, 1 / 3.0, 1 / 3.0},
                                {2 / 3.0, 1 / 6.0, 1 / 6.0},
                                {1 / 6.0, 2 / 3.0, 1 / 6.0},
                                {1 / 6.0, 1 / 6.0, 2 / 3.0}};
  for (size_t f = 0; f < mesh.triangles.size(); ++f) {
    const auto& t = mesh.triangles[f];
    const bool grid = edges[f] <= CAP_EDGE_FACTOR * median;
    for (const auto& w : weights) {
      P p{0, 0, 0};
      for (int i = 0; i < 3; ++i) {
        p.x += w[i] * points[t[i]].x;
        p.y += w[i] * points[t[i]].y;
        p.z += w[i] * points[t[i]].z;
      }
      if (grid) {
        surface(p, &seen);
      } else if (flatEnds) {
        const double d = std::min(std::fabs(p.z - top), std::fabs(p.z - bottom));
        caps.add(d, d / rowLength);
      }
    }
  }
  std::printf("%s, %d frames of %d x %d, window %d x %d: %zu vertices, %zu faces\n",
              shapeName(shape.kind), g.frames, g.width, g.height, options.settings.HORIZ_AVG,
              options.settings.VERT_AVG, mesh.points.size(), mesh.triangles.size());
  vertices.print("vertices");
  std::printf("%-26s %7zu of %zu (%.3f %%)\n", "vertices > 0.5 mm off", stray, mesh.points.size(),
              mesh.points.empty() ? 0.0 : 100.0 * stray / mesh.points.size());
  seen.print("seen faces' points");
  if (flatEnds) caps.print("top and bottom (height)");
  return 0;
}
