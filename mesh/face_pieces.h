// How many pieces a closing mesh's faces make, faces sharing an edge being
// in one piece, as CGAL's connected_components counts them: so that the
// whole-mesh search that keeps the largest piece is run only when there is
// something to drop.
#ifndef QUORVELLINTAX_TOOLS_MESH_FACE_PIECES_H_
#define QUORVELLINTAX_TOOLS_MESH_FACE_PIECES_H_

#include <cstddef>

#include "mesh/closing_mesh.h"

// The number of pieces of the mesh's faces (removed ones left out), 0 when
// it has none: a union-find over the faces' edges, each contiguous range of
// faces joined on the workers, then the edges between ranges in one thread.
size_t facePieceCount(const ClosingMesh& mesh);

#endif  // QUORVELLINTAX_TOOLS_MESH_FACE_PIECES_H_
