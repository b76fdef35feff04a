#include "preview/ply/ply_binary.h"

#include <cstdint>
#include <string>

#include "preview/ply/ply_face.h"

namespace {

// The source and the byte order of its values.
struct ValueReader {
  PlySource* source;
  bool bigEndian;

  // The next value of `type`; false when the data ends first.
  bool readValue(const ScalarType& type, double* value) {
    unsigned char bytes[8];
    if (source->readBytes(bytes, type.size) != type.size) return false;
    *value = decodeScalar(type, bytes, bigEndian);
    return true;
  }

  // Whether `count` items of `size` bytes may still lie ahead: always, when
  // the size of the input is unknown.
  bool mayHold(size_t count, size_t size) const {
    if (!source->sizeKnown()) return true;
    const size_t left =
        source->inputSize() > source->taken() ? source->inputSize() - source->taken() : 0;
    return count <= left / size;
  }
};

// Reads one item: its properties' values, those of the vertex roles into
// *vertex, a face's corners into *corners, other lists passed over whole.
PlyFault readItem(const PlyElement& element, const PlyLimits& limits, ValueReader* reader,
                  VertexValues* vertex, std::vector<double>* corners, std::string* property,
                  size_t* limit) {
  for (const PlyProperty& p : element.properties) {
    double value = 0;
    if (p.countType == nullptr) {
      if (!reader->readValue(*p.type, &value)) return PlyFault::kDataEndsInItem;
      vertex->set(p.role, value);
      continue;
    }
    if (!reader->readValue(*p.countType, &value)) return PlyFault::kDataEndsInItem;
    *property = p.name;
    if (value < 0) return PlyFault::kNegativeListLength;
    // A count of an integer type fits a size.
    const size_t length = static_cast<size_t>(value);
    if (!reader->mayHold(length, p.type->size)) return PlyFault::kDataEndsInItem;
    if (!p.faceCorners) {
      // Past the end of a pipe's input the source stops at its limit.
      const size_t bytes = length > SIZE_MAX / p.type->size ? SIZE_MAX : length * p.type->size;
      if (reader->source->readBytes(nullptr, bytes) != bytes) return PlyFault::kDataEndsInItem;
      continue;
    }
    if (length > limits.faceCorners) {
      *limit = limits.faceCorners;
      return PlyFault::kTooManyCorners;
    }
    for (size_t i = 0; i < length; ++i) {
      if (!reader->readValue(*p.type, &value)) return PlyFault::kDataEndsInItem;
      corners->push_back(value);
    }
  }
  return PlyFault::kNone;
}

}  // namespace

bool readBinaryData(const PlyHeader& header, const PlyLimits& limits, bool bigEndian,
                    PlySource* source, PointCloud* cloud, PlyError* error) {
  const size_t vertexCount = header.elements[header.vertexElement].count;
  ValueReader reader{source, bigEndian};
  std::vector<double> corners;
  for (size_t e = 0; e < header.elements.size(); ++e) {
    const PlyElement& element = header.elements[e];
    // An element without properties takes no room in the file.
    if (element.properties.empty()) continue;
    // Each item takes at least a byte of the bounded input or ends the loop.
    for (size_t item = 0; item < element.count; ++item) {
      PlyError fault = itemFault(PlyFault::kNone, element.name, element.count, item, 0);
      VertexValues vertex;
      corners.clear();
      const size_t before = source->taken();
      fault.fault =
          readItem(element, limits, &reader, &vertex, &corners, &fault.property, &fault.limit);
      if (fault.fault == PlyFault::kDataEndsInItem && source->taken() == before)
        fault.fault = PlyFault::kDataEndsEarly;
      if (fault.fault == PlyFault::kNone && e == header.vertexElement)
        fault.fault = addCloudPoint(header.vertex, vertex, &cloud->points, &fault.property);
      if (fault.fault == PlyFault::kNone && !corners.empty()) {
        const PlyError added =
            addFace(corners, vertexCount, limits, &cloud->triangles, fault.property);
        fault.fault = added.fault;
        fault.word = added.word;
        fault.limit = added.limit;
      }
      if (fault.fault != PlyFault::kNone) {
        *error = fault;
        return false;
      }
    }
  }
  unsigned char byte = 0;
  if (source->readBytes(&byte, 1) != 0) {
    const PlyElement& last = header.elements.back();
    *error = itemFault(PlyFault::kDataAfterEnd, last.name, last.count, 0, 0);
    return false;
  }
  return true;
}
