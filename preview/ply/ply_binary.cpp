#include "preview/ply/ply_binary.h"

#include "preview/ply/ply_face.h"

namespace {

// The bytes of the data and the place of the next value in them.
struct ByteCursor {
  std::string_view data;
  size_t pos;
  bool bigEndian;

  size_t left() const { return data.size() - pos; }

  // The next value of `type`; false, reading nothing, when the data ends first.
  bool read(const ScalarType& type, double* value) {
    if (left() < type.size) return false;
    *value =
        decodeScalar(type, reinterpret_cast<const unsigned char*>(data.data() + pos), bigEndian);
    pos += type.size;
    return true;
  }
};

// Reads one item: its properties' values, those of the vertex roles into
// *vertex, a face's corners into *corners, other lists passed over whole.
PlyFault readItem(const PlyElement& element, ByteCursor* cursor, VertexValues* vertex,
                  std::vector<double>* corners, std::string* property) {
  for (const PlyProperty& p : element.properties) {
    double value = 0;
    if (p.countType == nullptr) {
      if (!cursor->read(*p.type, &value)) return PlyFault::kDataEndsInItem;
      vertex->set(p.role, value);
      continue;
    }
    if (!cursor->read(*p.countType, &value)) return PlyFault::kDataEndsInItem;
    if (value < 0) {
      *property = p.name;
      return PlyFault::kNegativeListLength;
    }
    // A count of an integer type fits a size.
    const size_t length = static_cast<size_t>(value);
    if (length > cursor->left() / p.type->size) return PlyFault::kDataEndsInItem;
    if (!p.faceCorners) {
      cursor->pos += length * p.type->size;
      continue;
    }
    *property = p.name;
    for (size_t i = 0; i < length; ++i) {
      cursor->read(*p.type, &value);
      corners->push_back(value);
    }
  }
  return PlyFault::kNone;
}

}  // namespace

bool readBinaryData(const PlyHeader& header, std::string_view data, bool bigEndian,
                    PointCloud* cloud, PlyError* error) {
  const size_t vertexCount = header.elements[header.vertexElement].count;
  ByteCursor cursor{data, 0, bigEndian};
  for (size_t e = 0; e < header.elements.size(); ++e) {
    const PlyElement& element = header.elements[e];
    // An element without properties takes no room in the file.
    if (element.properties.empty()) continue;
    // Each item takes at least a byte of the data or ends the loop.
    for (size_t item = 0; item < element.count; ++item) {
      PlyError fault = itemFault(PlyFault::kNone, element.name, element.count, item, 0);
      VertexValues vertex;
      std::vector<double> corners;
      if (cursor.left() == 0) {
        fault.fault = PlyFault::kDataEndsEarly;
      } else {
        fault.fault = readItem(element, &cursor, &vertex, &corners, &fault.property);
      }
      if (fault.fault == PlyFault::kNone && e == header.vertexElement)
        fault.fault = addCloudPoint(header.vertex, vertex, &cloud->points, &fault.property);
      if (fault.fault == PlyFault::kNone && !corners.empty())
        fault.fault = addFace(corners, vertexCount, &cloud->triangles, &fault.word);
      if (fault.fault != PlyFault::kNone) {
        *error = fault;
        return false;
      }
    }
  }
  if (cursor.left() != 0) {
    const PlyElement& last = header.elements.back();
    *error = itemFault(PlyFault::kDataAfterEnd, last.name, last.count, 0, 0);
    return false;
  }
  return true;
}
