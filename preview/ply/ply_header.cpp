#include "preview/ply/ply_header.h"

#include <charconv>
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

}  // namespace

bool parsePlyHeader(std::string_view bytes, PlyHeader* header, PlyError* error) {
  *header = PlyHeader();
  size_t pos = 0;
  size_t lineNumber = 0;
  bool sawFormat = false;
  std::set<std::string> elementNames;
  std::string_view line;
  // Each line moves `pos` on, so the loop ends with the bytes.
  while (nextLine(bytes, &pos, &line)) {
    ++lineNumber;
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
        header->dataStart = pos;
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
