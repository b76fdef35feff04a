/*
 * Turns a PlyError record into one line of text for the user, and fills in the part of such a
 * record that locates a data item. The readers set a fault and the fields it needs;
 * plyErrorMessage then cleans the strings that came from the file, builds the shared openings and
 * picks the wording by fault. No state is kept between calls, so a message depends on its
 * arguments alone. A reader that sets a fault without its fields gets a message with zeros or
 * empty names in it.
 */
#include "preview/ply/ply_fault.h"

#include <cstring>

#include "scan/message_text.h"

namespace {

std::string itemName(const std::string& element, size_t index) {
  return element + " " + std::to_string(index);
}

// "3 vertices", "1 vertex", "2 'face' elements".
std::string countText(const std::string& element, size_t count) {
  const std::string number = std::to_string(count);
  if (element == "vertex") return number + (count == 1 ? " vertex" : " vertices");
  return number + " '" + element + "' elements";
}

// A word or a name from the file as a message gives it: a long one cut
// short and unsafe bytes escaped, so that the message stays one readable
// line.
std::string clipped(const std::string& text) {
  // The cut comes before the escaping, so it cannot split an escape sequence. The limit therefore
  // counts raw bytes of the file: 41 bytes become the first 40 and three dots, and escapes may
  // lengthen that further.
  const size_t kLongest = 40;
  return shownName(text.size() <= kLongest ? text : text.substr(0, kLongest) + "...");
}

}  // namespace

// Fields not passed here keep their defaults, so a caller adds the property, word, limit or bytes
// itself when the fault's message uses them. With kNone it serves as a record prepared in advance,
// as the binary reader does for each item.
PlyError itemFault(PlyFault fault, const std::string& element, size_t declared, size_t item,
                   size_t line) {
  PlyError error;
  error.fault = fault;
  error.element = element;
  error.declared = declared;
  error.item = item;
  error.line = line;
  return error;
}

std::string plyErrorMessage(const std::string& name, const PlyError& error) {
  // Works on a copy, so the caller's error keeps the full, unescaped strings. The name and the
  // type go into the message as they are.
  PlyError e = error;
  e.element = clipped(e.element);
  e.property = clipped(e.property);
  e.word = clipped(e.word);
  const std::string file = name + ": ";
  const std::string headerLine = file + "header line " + std::to_string(e.line) + ": ";
  const std::string item = file + itemName(e.element, e.item) +
                           (e.line != 0 ? " (line " + std::to_string(e.line) + ")" : "") + ": ";
  const std::string declares = "the header declares " + countText(e.element, e.declared);
  switch (e.fault) {
    case PlyFault::kNone:
      return file + "no fault";
    case PlyFault::kCannotRead:
      // Uses the error number stored in the record, not the current errno, which later calls may
      // have changed.
      return file + std::strerror(e.systemError);
    case PlyFault::kEmptyFile:
      return file + "empty file, not a PLY file";
    case PlyFault::kNotPly:
      return file + "not a PLY file (its first line is not \"ply\")";
    case PlyFault::kNoEndHeader:
      return file + "the header has no end_header line";
    case PlyFault::kNoFormat:
      return file + "the header has no format line";
    case PlyFault::kBadFormatLine:
      return headerLine + "expected \"format ascii|binary_little_endian|binary_big_endian 1.0\"";
    case PlyFault::kUnknownFormat:
      return headerLine + "unknown format '" + e.word + "'";
    case PlyFault::kUnknownKeyword:
      return headerLine + "unknown keyword '" + e.word + "'";
    case PlyFault::kBadElementLine:
      return headerLine + "expected \"element NAME COUNT\" with a count from 0";
    case PlyFault::kSecondElement:
      return headerLine + "a second '" + e.element + "' element";
    case PlyFault::kPropertyBeforeElement:
      return headerLine + "a property before any element";
    case PlyFault::kBadPropertyLine:
      return headerLine + "expected \"property TYPE NAME\" or \"property list TYPE TYPE NAME\"";
    case PlyFault::kUnknownPropertyType:
      return headerLine + "unknown property type";
    case PlyFault::kListCountNotInteger:
      return headerLine + "a list count must have an integer type";
    case PlyFault::kVertexPropertyIsList:
      return headerLine + "the vertex property '" + e.property + "' must not be a list";
    // The property here is the name of the role, not the word in the file, because two different
    // property names can stand for one role.
    case PlyFault::kSecondVertexProperty:
      return headerLine + "a second vertex property for '" + e.property + "'";
    case PlyFault::kNoVertexElement:
      // Covers both a header without a vertex element and one whose vertex element lacks a
      // coordinate.
      return file + "the header declares no vertex element with x, y and z properties";
    case PlyFault::kNoVertices:
      return file + "the cloud has no vertices";
    case PlyFault::kDataEndsEarly:
      // Items count from 0, so the index of the first missing item is also the number of complete
      // ones: if item 3 of 8 is missing, the file ends after 3.
      return file + "the data ends early: " + declares + ", the file ends after " +
             std::to_string(e.item);
    case PlyFault::kDataEndsInItem:
      // Here the index names the item that was cut off, so "vertex 3" is the fourth vertex.
      return file + "the data ends early: " + declares + ", the file ends in " +
             itemName(e.element, e.item);
    case PlyFault::kTooFewValues:
      // The values are the words on the whole line, list counts and list items included, not the
      // number of properties.
      return item + std::to_string(e.values) + " values, fewer than the header declares";
    case PlyFault::kTooManyValues:
      return item + std::to_string(e.values) + " values, more than the header declares";
    case PlyFault::kNotANumber:
      return item + e.property + ": '" + e.word + "' is not a number";
    case PlyFault::kNotOfType:
      return item + e.property + ": '" + e.word + "' is not a " + e.type;
    case PlyFault::kNegativeListLength:
      return item + e.property + ": a negative list length";
    case PlyFault::kNotFinite:
      return item + e.property + " is not a finite number";
    case PlyFault::kBadFaceCorner:
      return item + e.property + " holds " + e.word + ", which is not the index of a vertex";
    case PlyFault::kHeaderTooLong:
      return file + "the header has no end_header line within " + std::to_string(e.limit) +
             " bytes, the most the tools read";
    case PlyFault::kTooManyItems:
      return file + declares + ", more than the " + std::to_string(e.limit) + " the tools read";
    case PlyFault::kCountBeyondFile:
      return file + declares + ", more than the " + std::to_string(e.bytes) +
             (e.bytes == 1 ? " byte" : " bytes") + " after the header can hold";
    case PlyFault::kLineTooLong:
      return item + "the line is longer than " + std::to_string(e.limit) +
             " bytes, the most the tools read";
    case PlyFault::kTooManyCorners:
      return item + e.property + ": more than " + std::to_string(e.limit) +
             " corners, the most the tools read";
    // The limit is on the running total, so the face named is the one that would have passed it,
    // however few corners it has.
    case PlyFault::kTooManyTriangles:
      return item + "more than " + std::to_string(e.limit) +
             " triangles in all, the most the tools read";
    case PlyFault::kInputTooLong:
      return file + "the input goes on past " + std::to_string(e.limit) +
             " bytes, the most the tools read";
    case PlyFault::kDataAfterEnd:
      return file + "the data goes on after the " + countText(e.element, e.declared) +
             " the header declares";
  }
  // The switch has no default label, which lets compilers warn when a new fault has no case; this
  // return is reached only by a value that matches none.
  return file + "unknown fault";
}
