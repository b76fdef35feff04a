#include "mesh/scan_mesh.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "mesh/failure_text.h"
#include "mesh/grid_ends.h"
#include "mesh/grid_refine.h"
#include "mesh/grid_triangles.h"
#include "mesh/mesh_workers.h"
#include "mesh/point_grid.h"
#include "mesh/window_curvature.h"
#include "scan/message_text.h"

namespace {

unsigned char colourByte(float value) {
  return static_cast<unsigned char>(std::min(255.0f, std::max(0.0f, value + 0.5f)));
}

// Why the frames give fewer than 3 groups round the turn, naming the
// setting: a window taller than a frame's examined rows leaves no row
// group, and HORIZ_AVG too few frame groups.
std::string groupsRefusal(const ScanSamples& scan, const ScanSettings& settings, int groups) {
  if (scan.rows < settings.VERT_AVG) {
    return "VERT_AVG = " + std::to_string(settings.VERT_AVG) + " is more than the " +
           counted(scan.rows, "examined row", "examined rows") + " of a frame";
  }
  if (scan.frames < settings.HORIZ_AVG) {
    return "HORIZ_AVG = " + std::to_string(settings.HORIZ_AVG) + " is more than the " +
           counted(scan.frames, "frame", "frames") + "; a mesh needs at least 3 groups of them";
  }
  return counted(scan.frames, "frame", "frames") + " make " + counted(groups, "group", "groups") +
         " of HORIZ_AVG = " + std::to_string(settings.HORIZ_AVG) + "; a mesh needs at least 3";
}

// *closing is set once the grid's surface is handed to the closing, for a
// failure thrown on the way to be told by where it happened.
bool meshOfSamples(const ScanSamples& scan, const ScanSettings& settings, TriangleMesh* mesh,
                   MeshReport* report, std::string* error, bool* closing) {
  *report = MeshReport{};
  for (const RowSample& s : scan.samples) report->litSamples += s.lit;
  if (report->litSamples == 0) {
    *error = "no row of the " + std::to_string(scan.frames) + " frames saw the laser";
    return false;
  }
  PointGrid coarse = makePointGrid(scan, settings);
  undoWindowCurvature(settings, &coarse);
  moveEndsToEdges(scan, settings, &coarse);
  if (coarse.columns < 3) {
    *error = groupsRefusal(scan, settings, coarse.columns);
    return false;
  }
  for (const GridVertex& g : coarse.vertices) report->gridVertices += g.valid;
  PointGrid across =
      refineAcross(coarse, refinementFactor(coarse, scan.columnLength), settings.HORIZ_AVG > 1);
  std::vector<GridTriangle> acrossTriangles = gridTriangles(across);
  const int alongFactor = refinementFactorAlong(coarse, scan.columnLength);
  PointGrid grid;
  std::vector<GridTriangle> triangles;
  if (alongFactor == 1) {
    // Nothing between the rows: the grid as it is, taken over rather than
    // copied.
    grid = std::move(across);
    triangles = std::move(acrossTriangles);
  } else {
    refineAlong(across, acrossTriangles, alongFactor, &grid, &triangles);
    across = PointGrid();
    acrossTriangles = std::vector<GridTriangle>();
  }
  report->gridTriangles = triangles.size();

  // The grid's used vertices, numbered in grid order, turned upright.
  SurfaceInput input;
  std::vector<char> used(grid.vertices.size(), 0);
  for (const GridTriangle& t : triangles) {
    for (size_t i : t) used[i] = 1;
  }
  // Each used vertex's number in grid order, then the vertices and the
  // triangles written on the workers at their places.
  std::vector<size_t> number(grid.vertices.size(), 0);
  size_t usedCount = 0;
  for (size_t i = 0; i < used.size(); ++i) {
    if (used[i]) number[i] = usedCount++;
  }
  input.vertices.assign(usedCount, MeshVertex{});
  forEachChunk(grid.vertices.size(), 4096, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      if (!used[i]) continue;
      const GridVertex& g = grid.vertices[i];
      MeshVertex& v = input.vertices[number[i]];
      // In float, as the files hold them, so that the closing checks the
      // positions that are written.
      v.x = static_cast<float>(g.x);
      v.y = -static_cast<float>(g.y);
      v.z = -static_cast<float>(g.z);
      v.red = colourByte(g.red);
      v.green = colourByte(g.green);
      v.blue = colourByte(g.blue);
      v.windowPoint = !g.between;
    }
  });
  input.triangles.assign(triangles.size(), {});
  forEachChunk(triangles.size(), 4096, [&](size_t begin, size_t end) {
    for (size_t t = begin; t < end; ++t) {
      const GridTriangle& c = triangles[t];
      input.triangles[t] = {number[c[0]], number[c[1]], number[c[2]]};
    }
  });
  // Lifted so that the lowest point is on z = 0, in float again.
  float lowest = std::numeric_limits<float>::infinity();
  for (const MeshVertex& v : input.vertices) lowest = std::min(lowest, static_cast<float>(v.z));
  for (MeshVertex& v : input.vertices) v.z = static_cast<float>(v.z) - lowest;
  if (input.triangles.empty()) {
    *error = "no surface: no neighbouring rows and frames saw the laser together";
    return false;
  }
  *closing = true;
  if (!closeSurface(input, mesh, &report->closing, error)) return false;
  mesh->base = -static_cast<double>(lowest);

  return true;
}

}  // namespace

bool meshFromSamples(const ScanSamples& scan, const ScanSettings& settings, TriangleMesh* mesh,
                     MeshReport* report, std::string* error) {
  // Whatever the settings and the samples, nothing thrown on the way (CGAL's
  // assertions and preconditions among it) ends the tool: the scan is
  // refused with the reason.
  bool closing = false;
  try {
    return meshOfSamples(scan, settings, mesh, report, error, &closing);
  } catch (const std::bad_alloc&) {
    *error = "not enough memory for the mesh of " + std::to_string(scan.frames) + " frames";
  } catch (const std::exception& failure) {
    *error = std::string(closing ? "cannot close the mesh: " : "cannot make the mesh: ") +
             failureText(failure.what());
  }
  *mesh = TriangleMesh{};
  return false;
}
