// A coloured triangle mesh as the mesh tool writes it: vertices with a unit
// normal and a colour, and triangles of vertex indices, each in the order
// that makes its normal point out of the solid.
#ifndef QUORVELLINTAX_TOOLS_MESH_TRIANGLE_MESH_H_
#define QUORVELLINTAX_TOOLS_MESH_TRIANGLE_MESH_H_

#include <array>
#include <cstdint>
#include <vector>

struct MeshVertex {
  double x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;  // unit length
  unsigned char red = 0, green = 0, blue = 0;
  bool windowPoint = true;  // a window's averaged point; false: placed between them
};

struct TriangleMesh {
  std::vector<MeshVertex> vertices;
  std::vector<std::array<uint32_t, 3>> faces;
  // Where the program's cloud lies: its point (x, y, z) is the mesh's
  // (x, -y, base - z).
  double base = 0;
};

#endif  // QUORVELLINTAX_TOOLS_MESH_TRIANGLE_MESH_H_
