// mesh-accuracy: how far quorvellintax-mesh's mesh of a synthesised scan lies
// from the object's true surface. Reads the mesh (PLY) on standard input;
// takes the synthesiser's options and settings, which describe the scan.
//
// Figures, each distance also in pixel equivalents (the length one picture
// column covers at the point's distance from the axis, or one row's height
// for the flat top and bottom):
// - the vertices: RMS, 95th percentile and largest distance, the share more
//   than STRAY_DISTANCE off ("stray"), and the share beyond the accuracy
//   check's bound (quorvellintax-accuracy's, the larger of the two
//   windows nearest to the vertex; STRAY_DISTANCE for a vertex near no
//   window that the check accepts);
// - the windows that the accuracy check accepts (all their samples on the
//   seen object) which are the nearest window of a vertex: the share kept;
// - points sampled on the faces of the seen surface (faces whose longest
//   edge is at most CAP_EDGE_FACTOR times the median edge: the grid's);
// - the other faces that lie flat (|normal z| at least CAP_NORMAL_Z), the
//   closed top and bottom: their sampled points' height from the nearest of
//   the object's true top and bottom planes, where it has them flat
//   (cylinder, box);
// - the other faces that stand up, bridging parts the camera did not see
//   (and filled holes): their sampled points' distance from the surface.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "aids/synth/accuracy.h"
#include "aids/synth/scan_model.h"
#include "aids/synth/shapes.h"
#include "aids/synth/synth_options.h"
#include "preview/ply/ply_reader.h"

namespace {

constexpr double STRAY_DISTANCE = 0.0005;  // 0.5 mm in the default scanner's metres
constexpr double CAP_EDGE_FACTOR = 3;
constexpr double CAP_NORMAL_Z = 0.9;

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
  if (!parseSynthOptions("mesh-accuracy", argc, argv, &options, &error)) {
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

  // The accuracy check's windows, as it sees them.
  const ScanRecord record{shape,
                          g,
                          options.picture.wallDistance,
                          options.outDir,
                          options.settings.FRAME_SKIP,
                          options.settings.HORIZ_AVG,
                          options.settings.VERT_AVG};
  const int groups = g.frames / record.horizAvg;
  const int rowGroups = g.height / g.pointSkip / record.vertAvg;
  std::map<std::pair<int, int>, WindowTruth> truths;
  const auto truthOf = [&](int group, int rowGroup) -> const WindowTruth& {
    const auto key = std::make_pair(group, rowGroup);
    auto found = truths.find(key);
    if (found == truths.end())
      found = truths.emplace(key, windowTruth(record, group, rowGroup)).first;
    return found->second;
  };
  size_t accepted = 0;
  for (int group = 0; group < groups; ++group) {
    for (int rowGroup = 0; rowGroup < rowGroups; ++rowGroup)
      accepted += truthOf(group, rowGroup).onObject;
  }
  const double examinedRow = rowHeight(g, g.pointSkip) - rowHeight(g, 0);
  // The accepted window whose true mean is nearest to p, among those round
  // the group and row group its turn and height give (either side of the
  // axis), and the larger of its bound and the next nearest one's (a vertex
  // between two windows' vertices, as the finer grid across the turn has
  // them, is bound by both); false when there is none.
  const auto nearestWindow = [&](const P& p, std::pair<int, int>* window, double* bound) {
    double best = INFINITY, second = INFINITY, bestBound = 0, secondBound = 0;
    const double row = p.z / examinedRow / record.vertAvg;
    for (double side : {0.0, M_PI}) {
      double turn = std::atan2(p.x, p.y) + side;
      if (turn < 0) turn += 2 * M_PI;
      const double group = turn / (2 * M_PI) * g.frames / record.horizAvg;
      for (int dg = -1; dg <= 1; ++dg) {
        for (int dr = -1; dr <= 1; ++dr) {
          const int gc = ((static_cast<int>(std::floor(group)) + dg) % groups + groups) % groups;
          const int rc = static_cast<int>(std::floor(row)) + dr;
          if (rc < 0 || rc >= rowGroups) continue;
          const WindowTruth& t = truthOf(gc, rc);
          if (!t.onObject) continue;
          const double d = std::hypot(std::hypot(p.x - t.x, p.y - t.y), p.z - t.z);
          if (d < best) {
            second = best;
            secondBound = bestBound;
            best = d;
            bestBound = t.bound;
            *window = std::make_pair(gc, rc);
          } else if (d < second) {
            second = d;
            secondBound = t.bound;
          }
        }
      }
    }
    *bound = std::max(bestBound, secondBound);
    return best < INFINITY;
  };

  Figures vertices, seen, caps, bridged;
  size_t stray = 0, beyondBound = 0;
  std::vector<P> points;
  std::map<std::pair<int, int>, bool> kept;
  for (const CloudPoint& v : mesh.points) {
    points.push_back(program(v.x, v.y, v.z));
    surface(points.back(), &vertices);
    const double d = vertices.distance.back();
    if (d > STRAY_DISTANCE) ++stray;
    std::pair<int, int> window;
    double bound = STRAY_DISTANCE;
    if (nearestWindow(points.back(), &window, &bound)) kept[window] = true;
    if (d > bound) ++beyondBound;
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
  // A face lies flat: its normal within acos(CAP_NORMAL_Z) of the vertical.
  const auto lying = [&](const std::array<size_t, 3>& t) {
    const P &a = points[t[0]], &b = points[t[1]], &c = points[t[2]];
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    return length > 0 && std::fabs(nz) >= CAP_NORMAL_Z * length;
  };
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
      } else if (!lying(t)) {
        surface(p, &bridged);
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
  std::printf("%-26s %7zu of %zu (%.3f %%)\n", "vertices beyond the bound", beyondBound,
              mesh.points.size(),
              mesh.points.empty() ? 0.0 : 100.0 * beyondBound / mesh.points.size());
  std::printf("%-26s %7zu of %zu (%.3f %%)\n", "accepted windows kept", kept.size(), accepted,
              accepted == 0 ? 0.0 : 100.0 * kept.size() / accepted);
  seen.print("seen faces' points");
  if (flatEnds) caps.print("top and bottom (height)");
  bridged.print("bridged faces' points");
  return 0;
}
