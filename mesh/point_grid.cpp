#include "mesh/point_grid.h"

#include <cmath>

#include "mesh/mesh_workers.h"

namespace {

// Column g's windows: each the mean of its lit samples, where at least
// half of them are lit.
void averageColumn(const ScanSamples& scan, int horiz, int vert, int windowSamples, int g,
                   PointGrid* out) {
  PointGrid& grid = *out;
  // The laser line's direction at the group's mean turn.
  const double turn = 2 * M_PI * (g * horiz + (horiz - 1) / 2.0) / scan.frames;
  const double sinTurn = std::sin(turn), cosTurn = std::cos(turn);
  for (int k = 0; k < grid.rows; ++k) {
    double x = 0, y = 0, z = 0, red = 0, green = 0, blue = 0;
    int lit = 0;
    for (int f = g * horiz; f < (g + 1) * horiz; ++f) {
      for (int r = k * vert; r < (k + 1) * vert; ++r) {
        const RowSample& s = scan.at(f, r);
        if (!s.lit) continue;
        ++lit;
        x += s.x;
        y += s.y;
        z += s.z;
        red += s.red;
        green += s.green;
        blue += s.blue;
      }
    }
    if (2 * lit < windowSamples) continue;
    GridVertex& v = grid.vertices[grid.index(g, k)];
    v.valid = true;
    v.x = x / lit;
    v.y = y / lit;
    v.z = z / lit;
    v.rho = v.x * sinTurn + v.y * cosTurn;
    v.red = static_cast<float>(red / lit);
    v.green = static_cast<float>(green / lit);
    v.blue = static_cast<float>(blue / lit);
  }
}

}  // namespace

PointGrid makePointGrid(const ScanSamples& scan, const ScanSettings& settings) {
  PointGrid grid;
  const int horiz = settings.HORIZ_AVG, vert = settings.VERT_AVG;
  grid.columns = scan.frames / horiz;
  grid.rows = scan.rows / vert;
  if (grid.columns <= 0 || grid.rows <= 0) {
    grid.columns = grid.rows = 0;
    return grid;
  }
  grid.vertices.resize(static_cast<size_t>(grid.columns) * static_cast<size_t>(grid.rows));
  grid.turnStep = 2 * M_PI / grid.columns;
  grid.seamStep = 1 + static_cast<double>(scan.frames - grid.columns * horiz) / horiz;
  // The rows' heights are the same in every frame; a grid row's is its
  // samples' mean. A camera's rows are spaced by the length they cover.
  if (scan.rowLength > 0) {
    grid.rowStep = scan.rowLength * vert;
  } else if (scan.rows > 1) {
    const double span = static_cast<double>(scan.at(0, scan.rows - 1).z) - scan.at(0, 0).z;
    grid.rowStep = std::fabs(span) * vert / (scan.rows - 1);
  }
  const int windowSamples = horiz * vert;
  // Each column's windows on the workers: a column writes only its own
  // vertices.
  forEachChunk(static_cast<size_t>(grid.columns), 8, [&](size_t begin, size_t end) {
    for (int g = static_cast<int>(begin); g < static_cast<int>(end); ++g) {
      averageColumn(scan, horiz, vert, windowSamples, g, &grid);
    }
  });
  return grid;
}
