#include "preview/ply/ply_ascii.h"

#include <charconv>
#include <string>
#include <vector>

#include "preview/ply/ply_face.h"
#include "preview/ply/ply_text.h"

namespace {

// The next word of `line` as a value of `type`; the fault when there is no
// word or it is not such a value, with the word in *word.
PlyFault readValue(std::string_view line, size_t* pos, const ScalarType& type, double* value,
                   std::string_view* word) {
  if (!nextWord(line, pos, word)) return PlyFault::kTooFewValues;
  const char* end = word->data() + word->size();
  const auto result = std::from_chars(word->data(), end, *value);
  if (result.ec != std::errc() || result.ptr != end) return PlyFault::kNotANumber;
  if (!fitsScalarType(type, *value)) return PlyFault::kNotOfType;
  return PlyFault::kNone;
}

// Reads one item's line: its properties' values, those of the vertex roles
// into *vertex, a face's corners into *corners.
PlyError readItem(const PlyElement& element, std::string_view line, VertexValues* vertex,
                  std::vector<double>* corners) {
  size_t pos = 0;
  for (const PlyProperty& property : element.properties) {
    std::string_view word;
    double value = 0;
    const ScalarType* type = property.countType != nullptr ? property.countType : property.type;
    PlyFault fault = readValue(line, &pos, *type, &value, &word);
    if (fault == PlyFault::kNone && property.countType != nullptr) {
      if (value < 0) fault = PlyFault::kNegativeListLength;
      // A count of an integer type fits a size; each item takes a word of
      // the line or ends the loop with a fault.
      const size_t length = fault == PlyFault::kNone ? static_cast<size_t>(value) : 0;
      type = property.type;
      for (size_t i = 0; i < length && fault == PlyFault::kNone; ++i) {
        fault = readValue(line, &pos, *type, &value, &word);
        if (property.faceCorners) corners->push_back(value);
      }
    }
    if (fault != PlyFault::kNone) {
      PlyError error;
      error.fault = fault;
      error.property = property.name;
      error.word = std::string(word);
      error.type = type->name;
      return error;
    }
    vertex->set(property.role, value);
  }
  std::string_view extra;
  PlyError error;
  if (nextWord(line, &pos, &extra)) error.fault = PlyFault::kTooManyValues;
  return error;
}

}  // namespace

bool readAsciiData(const PlyHeader& header, const PlyLimits& limits, PlySource* source,
                   PointCloud* cloud, PlyError* error) {
  const size_t vertexCount = header.elements[header.vertexElement].count;
  size_t lineNumber = header.dataStartLine - 1;
  std::string line;
  std::vector<double> corners;
  for (size_t e = 0; e < header.elements.size(); ++e) {
    const PlyElement& element = header.elements[e];
    // An element without properties takes no room in the file.
    if (element.properties.empty()) continue;
    // Each item takes a line of the data or ends the loop.
    for (size_t item = 0; item < element.count; ++item) {
      PlySource::Line got = PlySource::Line::kLine;
      // Each blank line takes a byte of the bounded input.
      do {
        got = source->readLine(&line, limits.lineBytes);
        if (got == PlySource::Line::kEnd) {
          *error = itemFault(PlyFault::kDataEndsEarly, element.name, element.count, item, 0);
          return false;
        }
        ++lineNumber;
      } while (got == PlySource::Line::kLine && countWords(line) == 0);
      VertexValues vertex;
      corners.clear();
      PlyError fault;
      if (got == PlySource::Line::kTooLong) {
        fault.fault = PlyFault::kLineTooLong;
        fault.limit = limits.lineBytes;
      } else {
        fault = readItem(element, line, &vertex, &corners);
      }
      if (fault.fault == PlyFault::kNone && e == header.vertexElement)
        fault.fault = addCloudPoint(header.vertex, vertex, &cloud->points, &fault.property);
      if (fault.fault == PlyFault::kNone && !corners.empty()) {
        fault.property = "vertex_indices";
        for (const PlyProperty& p : element.properties) {
          if (p.faceCorners) fault.property = p.name;
        }
        fault = addFace(corners, vertexCount, limits, &cloud->triangles, fault.property);
      }
      if (fault.fault != PlyFault::kNone) {
        *error = fault;
        error->element = element.name;
        error->declared = element.count;
        error->item = item;
        error->line = lineNumber;
        error->values = countWords(line);
        return false;
      }
    }
  }
  // White space may follow, within its limit; the bytes past it are not read.
  unsigned char byte = 0;
  for (size_t i = 0; i <= limits.trailingBytes && source->readBytes(&byte, 1) == 1; ++i) {
    if (i == limits.trailingBytes ||
        (byte != ' ' && byte != '\t' && byte != '\r' && byte != '\n')) {
      const PlyElement& last = header.elements.back();
      *error = itemFault(PlyFault::kDataAfterEnd, last.name, last.count, 0, 0);
      return false;
    }
  }
  return true;
}
