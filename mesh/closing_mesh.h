// The CGAL surface mesh that closes the grid's surface (watertight.cpp):
// the mesh tool's upright coordinates in the settings' length unit, exact
// predicates over double positions.
#ifndef QUORVELLINTAX_TOOLS_MESH_CLOSING_MESH_H_
#define QUORVELLINTAX_TOOLS_MESH_CLOSING_MESH_H_

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>

using ClosingKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using ClosingPoint = ClosingKernel::Point_3;
using ClosingMesh = CGAL::Surface_mesh<ClosingPoint>;

#endif  // QUORVELLINTAX_TOOLS_MESH_CLOSING_MESH_H_
