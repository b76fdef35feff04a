// The header of a PLY file: its format, its elements with their properties,
// and where the vertex element's coordinates and colours are. The header is
// read up to its end_header line and must describe a cloud: a vertex element
// with x, y and z and at least one vertex.
#ifndef QUORVELLINTAX_TOOLS_PLY_PLY_HEADER_H_
#define QUORVELLINTAX_TOOLS_PLY_PLY_HEADER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "preview/ply/ply_fault.h"
#include "preview/ply/ply_scalar.h"
#include "preview/ply/ply_vertex.h"

enum class PlyFormat { kAscii, kBinaryLittleEndian, kBinaryBigEndian };

struct PlyProperty {
  std::string name;
  const ScalarType* type = nullptr;       // a list's item type
  const ScalarType* countType = nullptr;  // a list's count type, null for a scalar
  VertexRole role = VertexRole::kNone;    // kNone outside the vertex element
  bool faceCorners = false;  // the face element's list vertex_indices (or vertex_index)
};

struct PlyElement {
  std::string name;
  size_t count = 0;
  std::vector<PlyProperty> properties;
};

struct PlyHeader {
  PlyFormat format = PlyFormat::kAscii;
  std::vector<PlyElement> elements;
  size_t vertexElement = 0;  // index of the vertex element in `elements`
  VertexLayout vertex;
  size_t dataStart = 0;      // offset of the first byte after the end_header line
  size_t dataStartLine = 0;  // line number (from 1) of the first data line
};

// Reads the header at the start of `bytes`; false with the fault in *error.
bool parsePlyHeader(std::string_view bytes, PlyHeader* header, PlyError* error);

#endif  // QUORVELLINTAX_TOOLS_PLY_PLY_HEADER_H_
