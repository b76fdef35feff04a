#include "preview/ply/ply_header.h"

#include <charconv>
#include <cstdint>
#include <set>

#include "preview/ply/ply_text.h"

namespace {

PlyError headerFault(PlyFault fault, size_t line) {
  PlyError error;
  error.fault = fault;
  error.line = line;
  return error;
}

bool parseCount(std::string_view text, size_t* count) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, *count);
  return result.ec == std::errc() && result.ptr == end;
}

// "format ascii 1.0" and the two binary ones.
PlyFault parseFormat(const std::string_view* words, size_t count, PlyFormat* format) {
  if (count != 3 || words[2] != "1.0") return PlyFault::kBadFormatLine;
  if (words[1] == "ascii") {
    *format = PlyFormat::kAscii;
  } else if (words[1] == "binary_little_endian") {
    *format = PlyFormat::kBinaryLittleEndian;
  } else if (words[1] == "binary_big_endian") {
    *format = PlyFormat::kBinaryBigEndian;
  } else {
    return PlyFault::kUnknownFormat;
  }
  return PlyFault::kNone;
}

// "property TYPE NAME" or "property list COUNT_TYPE TYPE NAME" of `element`.
PlyError parseProperty(const std::string_view* words, size_t count, size_t line,
                       PlyElement* element) {
  PlyProperty property;
  if (count == 5 && words[1] == "list") {
    property.countType = findScalarType(words[2]);
    property.type = findScalarType(words[3]);
    property.name = std::string(words[4]);
    if (property.countType == nullptr || !property.countType->integer)
      return headerFault(PlyFault::kListCountNotInteger, line);
  } else if (count == 3) {
    property.type = findScalarType(words[1]);
    property.name = std::string(words[2]);
  } else {
    return headerFault(PlyFault::kBadPropertyLine, line);
  }
  if (property.type == nullptr) return headerFault(PlyFault::kUnknownPropertyType, line);
  if (element->name == "vertex") property.role = vertexRoleOf(property.name);
  property.faceCorners = element->name == "face" && property.countType != nullptr &&
                         (property.name == "vertex_indices" || property.name == "vertex_index");
  if (property.role != VertexRole::kNone && property.countType != nullptr) {
    PlyError error = headerFault(PlyFault::kVertexPropertyIsList, line);
    error.property = property.name;
    return error;
  }
  // Only the few properties with a role are compared, so that a header of
  // many properties takes no longer than it is long.
  if (property.role != VertexRole::kNone) {
    for (const PlyProperty& other : element->properties) {
      if (other.role == property.role) {
        PlyError error = headerFault(PlyFault::kSecondVertexProperty, line);
        error.property = vertexRoleName(property.role);
        return error;
      }
    }
  }
  element->properties.push_back(property);
  return PlyError();
}

// "element NAME COUNT", a name not in `names` (those of the elements before).
PlyError parseElement(const std::string_view* words, size_t count, size_t line,
                      std::set<std::string>* names, std::vector<PlyElement>* elements) {
  PlyElement element;
  if (count != 3 || !parseCount(words[2], &element.count))
    return headerFault(PlyFault::kBadElementLine, line);
  element.name = std::string(words[1]);
  if (!names->insert(element.name).second) {
    PlyError error = headerFault(PlyFault::kSecondElement, line);
    error.element = element.name;
    return error;
  }
  elements->push_back(element);
  return PlyError();
}

// The checks once the header is read: a format, and a vertex element with
// x, y, z and vertices.
PlyFault finishHeader(bool sawFormat, PlyHeader* header) {
  if (!sawFormat) return PlyFault::kNoFormat;
  const std::vector<PlyElement>& elements = header->elements;
  for (size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].name != "vertex") continue;
    header->vertexElement = i;
    for (const PlyProperty& property : elements[i].properties)
      if (property.role != VertexRole::kNone)
        header->vertex.types[static_cast<size_t>(property.role)] = property.type;
    const VertexLayout& layout = header->vertex;
    if (!layout.has(VertexRole::kX) || !layout.has(VertexRole::kY) || !layout.has(VertexRole::kZ))
      break;
    return elements[i].count == 0 ? PlyFault::kNoVertices : PlyFault::kNone;
  }
  return PlyFault::kNoVertexElement;
}

// The fewest bytes one item of `element` takes in the data: a binary item
// its scalars and list counts, an ASCII one a word and a separator for each
// property.
size_t leastItemBytes(const PlyElement& element, PlyFormat format) {
  size_t bytes = 0;
  for (const PlyProperty& property : element.properties) {
    if (format == PlyFormat::kAscii) {
      bytes += 2;
    } else {
      bytes += (property.countType != nullptr ? property.countType : property.type)->size;
    }
  }
  return bytes;
}

// The counts against the limits, and, when the size of the data is known,
// against what it can hold, so that no count the file cannot back is ever
// acted on.
PlyError checkCounts(const PlyHeader& header, const PlyLimits& limits, bool sizeKnown,
                     size_t dataBytes) {
  // An ASCII file's last line may lack its line end.
  size_t room =
      header.format == PlyFormat::kAscii && dataBytes < SIZE_MAX ? dataBytes + 1 : dataBytes;
  for (const PlyElement& element : header.elements) {
    const size_t most = element.name == "vertex" ? limits.vertices
                        : element.name == "face" ? limits.faces
                                                 : SIZE_MAX;
    if (element.count > most) {
      PlyError error = itemFault(PlyFault::kTooManyItems, element.name, element.count, 0, 0);
      error.limit = most;
      return error;
    }
    const size_t least = leastItemBytes(element, header.format);
    if (!sizeKnown || least == 0) continue;
    if (element.count > room / least) {
      PlyError error = itemFault(PlyFault::kCountBeyondFile, element.name, element.count, 0, 0);
      error.bytes = dataBytes;
      return error;
    }
    room -= element.count * least;
  }
  return PlyError();
}

}  // namespace

bool parsePlyHeader(PlySource* source, const PlyLimits& limits, PlyHeader* header,
                    PlyError* error) {
  *header = PlyHeader();
  size_t lineNumber = 0;
  bool sawFormat = false;
  std::set<std::string> elementNames;
  std::string line;
  // Each line takes at least a byte of the header, which is bounded.
  for (;;) {
    const size_t most = lineNumber == 0 ? limits.firstLineBytes
                        : source->taken() < limits.headerBytes
                            ? limits.headerBytes - source->taken()
                            : 0;
    const PlySource::Line got = source->readLine(&line, most);
    if (got == PlySource::Line::kEnd) break;
    ++lineNumber;
    if (got == PlySource::Line::kTooLong) {
      *error = headerFault(lineNumber == 1 ? PlyFault::kNotPly : PlyFault::kHeaderTooLong, 0);
      error->limit = limits.headerBytes;
      return false;
    }
    // No header line has more than 5 words; the count tells of more.
    std::string_view words[6];
    const size_t count = splitWords(line, words, 6);
    const std::string_view keyword = count > 0 ? words[0] : std::string_view();
    PlyError fault;
    if (lineNumber == 1) {
      if (count != 1 || keyword != "ply") fault = headerFault(PlyFault::kNotPly, 0);
    } else if (count == 0 || keyword == "comment" || keyword == "obj_info") {
      // Nothing the tools need.
    } else if (keyword == "format") {
      fault = headerFault(parseFormat(words, count, &header->format), lineNumber);
      if (fault.fault == PlyFault::kUnknownFormat) fault.word = std::string(words[1]);
      sawFormat = true;
    } else if (keyword == "element") {
      fault = parseElement(words, count, lineNumber, &elementNames, &header->elements);
    } else if (keyword == "property") {
      fault = header->elements.empty()
                  ? headerFault(PlyFault::kPropertyBeforeElement, lineNumber)
                  : parseProperty(words, count, lineNumber, &header->elements.back());
    } else if (keyword == "end_header") {
      fault = headerFault(finishHeader(sawFormat, header), 0);
      if (fault.fault == PlyFault::kNone) {
        const size_t dataBytes =
            source->inputSize() > source->taken() ? source->inputSize() - source->taken() : 0;
        fault = checkCounts(*header, limits, source->sizeKnown(), dataBytes);
      }
      if (fault.fault == PlyFault::kNone) {
        header->dataStartLine = lineNumber + 1;
        return true;
      }
    } else {
      fault = headerFault(PlyFault::kUnknownKeyword, lineNumber);
      fault.word = std::string(keyword);
    }
    if (fault.fault != PlyFault::kNone) {
      *error = fault;
      return false;
    }
  }
  *error = headerFault(lineNumber == 0 ? PlyFault::kEmptyFile : PlyFault::kNoEndHeader, 0);
  return false;
}
