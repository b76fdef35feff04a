// One triangle added to the closing's surface mesh as CGAL::Euler::add_face
// adds it (the same checks, the same new edges in the same order, the same
// links and vertex halfedges), without its per-face heap copies: the grid's
// surface is built from hundreds of thousands of them.
#ifndef QUORVELLINTAX_TOOLS_MESH_SURFACE_TRIANGLE_H_
#define QUORVELLINTAX_TOOLS_MESH_SURFACE_TRIANGLE_H_

#include "mesh/closing_mesh.h"

// The new face with corners a, b, c in this order, or the null face (and the
// mesh unchanged) where CGAL's add_face refuses it: a corner twice, a corner
// inside the surface, an edge with a face on that side already, or a patch
// that cannot be linked in.
ClosingMesh::Face_index addTriangle(ClosingMesh::Vertex_index a, ClosingMesh::Vertex_index b,
                                    ClosingMesh::Vertex_index c, ClosingMesh* mesh);

#endif  // QUORVELLINTAX_TOOLS_MESH_SURFACE_TRIANGLE_H_
