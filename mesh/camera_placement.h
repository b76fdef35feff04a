// The mesh's samples placed by the scanner's real camera (camera/
// scanner_camera.h) instead of the program's model: a stripe centre u in
// examined row r (image row v = r * POINT_SKIP) of frame i of N, triangulated
// into the object frame (z up, the camera file's unit), and handed to the
// mesh in the program's coordinates, which the mesh turns upright by its half
// turn about x: (x, -y, -z) of the object point. The mesh's grid always sees
// a table turning the program's way (clockwise seen from above); for one
// turning the other way x is mirrored going in, and the finished mesh is
// mirrored back (mirrorMeshX), so the mesh is the true object either way.
#ifndef QUORVELLINTAX_TOOLS_MESH_CAMERA_PLACEMENT_H_
#define QUORVELLINTAX_TOOLS_MESH_CAMERA_PLACEMENT_H_

#include <string>

#include "camera/scanner_camera.h"
#include "mesh/row_sample.h"
#include "mesh/triangle_mesh.h"

struct CameraPlacement {
  ScannerCamera scanner;
  TableFrame table;
  int pointSkip = 1;     // image rows per examined row
  std::string fileName;  // the camera file, for messages
};

// The placement of `scanner` for examined rows pointSkip image rows apart.
// False where its table frame is not fixed (tableFrame).
bool makeCameraPlacement(const ScannerCamera& scanner, int pointSkip, const std::string& fileName,
                         CameraPlacement* placement);

// The program's coordinates (x, y, z growing downwards, the table's turn
// the program's) of an object-frame point, and back.
Vec3 programFromObject(const CameraPlacement& placement, const Vec3& object);
Vec3 objectFromProgram(const CameraPlacement& placement, const Vec3& program);

// Where the object's edge lies beside an examined row, on one side, when
// the row ends the wall there: how many image rows from the row's centre
// outwards, the picture column of the wall's stripe there, and the column
// the row itself is placed at (its own stripe centre, or the wall's line
// where the light beyond the edge pulled that centre off it). Not found:
// half an examined row beyond the row, at its own stripe centre.
struct EdgeBeside {
  bool found = false;
  double rows = 0;
  double column = 0;
  double rowColumn = 0;
};
struct RowCover {
  EdgeBeside above, below;
};

// Places `sample` at the stripe centre u of examined row `row` of frame
// frameIndex of frameCount, in the program's coordinates, with its edges'
// heights: the laser plane's points where `cover` puts the edges. A row that
// ends a wall is placed at the cover's rowColumn instead of u. Where the
// camera model places nothing the sample becomes unlit (its position and
// edges 0). The colour is left as it is.
void placeByCamera(const CameraPlacement& placement, double u, int row, int frameIndex,
                   int frameCount, RowSample* sample, RowEdges* edges,
                   const RowCover& cover = RowCover{});

// The lengths one pixel's column and one examined row cover in the laser
// plane where the ray through the axis's point nearest to the camera meets
// it; 0 where that ray does not meet it.
double cameraColumnLength(const CameraPlacement& placement);
double cameraRowLength(const CameraPlacement& placement);

// x -> -x, each face's winding reversed so that it points out again, and
// the normals mirrored: the mesh of a table that turned counter-clockwise
// made in the program's sense, back into the true object.
void mirrorMeshX(TriangleMesh* mesh);

#endif  // QUORVELLINTAX_TOOLS_MESH_CAMERA_PLACEMENT_H_
