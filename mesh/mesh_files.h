// The mesh's file formats: PLY (binary little-endian or ASCII) with per
// vertex position, unit normal and colour and the faces; binary STL (facet
// normals, no colour); Wavefront OBJ with the colour after each vertex's
// position (0..1) and the vertex normals. And the clean cloud alone, as a PLY
// of the vertices that are windows' points. PLY and OBJ say in a comment how the mesh maps onto the
// program's cloud (TriangleMesh::base).
#ifndef QUORVELLINTAX_TOOLS_MESH_MESH_FILES_H_
#define QUORVELLINTAX_TOOLS_MESH_MESH_FILES_H_

#include <cstdio>
#include <string>

#include "mesh/triangle_mesh.h"

enum class MeshFormat { PLY_BINARY, PLY_ASCII, STL, OBJ };

// "ply", "ply-ascii", "stl", "obj"; false for any other name.
bool parseMeshFormat(const std::string& name, MeshFormat* format);

// Writes the mesh, or with pointsOnly the vertices that are windows' points
// alone (MeshVertex::windowPoint; PLY only), to
// `file`. False when a write fails.
bool writeMesh(const TriangleMesh& mesh, MeshFormat format, bool pointsOnly, std::FILE* file);

#endif  // QUORVELLINTAX_TOOLS_MESH_MESH_FILES_H_
