// The header of a PLY file: its format, its elements with their properties,
// and where the vertex element's coordinates and colours are. The header is
// read up to its end_header line, no further than the limits allow, and must
// describe a cloud: a vertex element with x, y and z and at least one vertex,
// counts within the limits and, where the file's size is known, within what
// the bytes after the header can hold.
#ifndef QUORVELLINTAX_TOOLS_PLY_PLY_HEADER_H_
#define QUORVELLINTAX_TOOLS_PLY_PLY_HEADER_H_

#include <cstddef>
#include <string>
#include <vector>

#include "preview/ply/ply_fault.h"
#include "preview/ply/ply_limits.h"
#include "preview/ply/ply_scalar.h"
#include "preview/ply/ply_source.h"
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
  size_t dataStartLine = 0;  // line number (from 1) of the first data line
};

// Reads the header from `source`, which is left at the first byte of the
// data; false with the fault in *error.
bool parsePlyHeader(PlySource* source, const PlyLimits& limits, PlyHeader* header, PlyError* error);

#endif  // QUORVELLINTAX_TOOLS_PLY_PLY_HEADER_H_
