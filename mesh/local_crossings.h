// The self-intersections of a closing mesh that can come from the closing
// itself: the grid's own triangles are built without crossings, so only the
// faces added to close it (and the faces at a position that two vertices
// share, split or not) can cross anything. Those are checked, with CGAL's
// test, against every face whose bounding box meets theirs.
#ifndef QUORVELLINTAX_TOOLS_MESH_LOCAL_CROSSINGS_H_
#define QUORVELLINTAX_TOOLS_MESH_LOCAL_CROSSINGS_H_

#include <utility>
#include <vector>

#include "mesh/closing_mesh.h"

using FacePair = std::pair<ClosingMesh::Face_index, ClosingMesh::Face_index>;

// The pairs of crossing faces among `added` (faces added since the mesh was
// built; removed ones are skipped), the faces around shared positions and
// every face near them, as CGAL's self_intersections of the whole mesh
// gives them, and each degenerate face of the whole mesh paired with
// itself.
std::vector<FacePair> localCrossings(const std::vector<ClosingMesh::Face_index>& added,
                                     const ClosingMesh& mesh);

#endif  // QUORVELLINTAX_TOOLS_MESH_LOCAL_CROSSINGS_H_
