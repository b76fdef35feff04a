#include "mesh/camera_placement.h"

#include <algorithm>
#include <cmath>
#include <utility>

bool makeCameraPlacement(const ScannerCamera& scanner, int pointSkip, const std::string& fileName,
                         CameraPlacement* placement) {
  TableFrame table;
  if (!tableFrame(scanner, &table)) return false;
  placement->scanner = scanner;
  placement->table = table;
  placement->pointSkip = pointSkip;
  placement->fileName = fileName;
  return true;
}

Vec3 programFromObject(const CameraPlacement& placement, const Vec3& object) {
  const double mirror = placement.table.counterClockwise ? -1 : 1;
  return {mirror * object.x, -object.y, -object.z};
}

Vec3 objectFromProgram(const CameraPlacement& placement, const Vec3& program) {
  // Each axis only changes sign, so the map is its own inverse.
  return programFromObject(placement, program);
}

namespace {

// The object-frame point at pixel (u, v) of frame 0, where the table frame
// and the object frame are one.
bool tablePoint(const CameraPlacement& placement, double u, double v, Vec3* point) {
  return triangulate(placement.scanner, placement.table, u, v, 0, 1, point);
}

// The pixel of the axis's point nearest to the camera.
bool axisPixel(const CameraPlacement& placement, double* u, double* v) {
  return pixelFromCamera(placement.scanner.camera, placement.table.origin, u, v);
}

}  // namespace

void placeByCamera(const CameraPlacement& placement, double u, int row, int frameIndex,
                   int frameCount, RowSample* sample, RowEdges* edges, const RowCover& cover) {
  const double v = static_cast<double>(row) * placement.pointSkip;
  if (cover.above.found) u = cover.above.rowColumn;
  if (cover.below.found) u = cover.below.rowColumn;
  Vec3 object;
  if (!triangulate(placement.scanner, placement.table, u, v, frameIndex, frameCount, &object)) {
    sample->lit = false;
    sample->x = sample->y = sample->z = 0;
    *edges = RowEdges{};
    return;
  }
  const Vec3 program = programFromObject(placement, object);
  sample->lit = true;
  sample->x = static_cast<float>(program.x);
  sample->y = static_cast<float>(program.y);
  sample->z = static_cast<float>(program.z);
  // Up and down the picture to the edges; where the model places nothing
  // there, the edge is taken at the sample itself.
  const auto edgeHeight = [&](const EdgeBeside& edge, double direction) {
    const double rows = edge.found ? edge.rows : placement.pointSkip / 2.0;
    Vec3 point;
    return tablePoint(placement, edge.found ? edge.column : u, v + direction * rows, &point)
               ? static_cast<float>(-point.z)
               : sample->z;
  };
  edges->above = edgeHeight(cover.above, -1);
  edges->below = edgeHeight(cover.below, +1);
}

double cameraColumnLength(const CameraPlacement& placement) {
  double u = 0, v = 0;
  Vec3 left, right;
  if (!axisPixel(placement, &u, &v) || !tablePoint(placement, u - 0.5, v, &left) ||
      !tablePoint(placement, u + 0.5, v, &right)) {
    return 0;
  }
  return norm(right - left);
}

double cameraRowLength(const CameraPlacement& placement) {
  double u = 0, v = 0;
  Vec3 up, down;
  const double half = placement.pointSkip / 2.0;
  if (!axisPixel(placement, &u, &v) || !tablePoint(placement, u, v - half, &up) ||
      !tablePoint(placement, u, v + half, &down)) {
    return 0;
  }
  return std::fabs(up.z - down.z);
}

void mirrorMeshX(TriangleMesh* mesh) {
  for (MeshVertex& v : mesh->vertices) {
    v.x = -v.x;
    v.nx = -v.nx;
  }
  for (auto& face : mesh->faces) std::swap(face[1], face[2]);
}
