// A vertex's normal as CGAL's compute_vertex_normal gives it from the faces'
// normals (the most visible one: the bisector of two face normals that
// sees all the others best, then made unit), the same bits, without its
// list of faces on the heap for every vertex. Where no two face normals give
// one (a fold, or more than MAX_FAN_FACES faces), CGAL's own function.
#ifndef QUORVELLINTAX_TOOLS_MESH_VERTEX_NORMAL_H_
#define QUORVELLINTAX_TOOLS_MESH_VERTEX_NORMAL_H_

#include <cstddef>

#include "mesh/closing_mesh.h"

using ClosingVector = ClosingKernel::Vector_3;
using FaceNormals = ClosingMesh::Property_map<ClosingMesh::Face_index, ClosingVector>;

// The most faces around a vertex taken without CGAL's function.
constexpr size_t MAX_FAN_FACES = 32;

// The normal of vertex v of `mesh` whose faces' normals are `faceNormals`:
// PMP::compute_vertex_normal(v, mesh, face_normal_map(faceNormals)).
ClosingVector vertexNormal(ClosingMesh::Vertex_index v, const ClosingMesh& mesh,
                           const FaceNormals& faceNormals);

#endif  // QUORVELLINTAX_TOOLS_MESH_VERTEX_NORMAL_H_
