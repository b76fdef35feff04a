// Whether a closing mesh has a vertex where pieces of surface touch, as
// CGAL's non_manifold_vertices finds them (more than one fan of faces round
// it, or one fan with more than one border): so that the whole-mesh search
// that splits such vertices is run only when there is one.
#ifndef QUORVELLINTAX_TOOLS_MESH_PINCHED_VERTICES_H_
#define QUORVELLINTAX_TOOLS_MESH_PINCHED_VERTICES_H_

#include "mesh/closing_mesh.h"

// Whether CGAL's non_manifold_vertices would find any vertex of the mesh:
// each vertex's fan walked from its own halfedge on the workers, marking the
// halfedges it meets, then a halfedge not met (one of a second fan) sought,
// also on the workers.
bool hasPinchedVertex(const ClosingMesh& mesh);

#endif  // QUORVELLINTAX_TOOLS_MESH_PINCHED_VERTICES_H_
