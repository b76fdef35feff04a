// What can be wrong with a PLY file the tools read, with where it is, and
// the one-line message the tools print for it.
#ifndef QUORVELLINTAX_TOOLS_PLY_PLY_FAULT_H_
#define QUORVELLINTAX_TOOLS_PLY_PLY_FAULT_H_

#include <cstddef>
#include <string>

enum class PlyFault {
  kNone,
  kCannotRead,  // the file cannot be opened or read
  // The header.
  kEmptyFile,
  kNotPly,                 // the first line is not "ply"
  kNoEndHeader,            // the file ends inside the header
  kNoFormat,               // no format line before end_header
  kBadFormatLine,          // a format line of the wrong shape or version
  kUnknownFormat,          // a format other than the three PLY formats
  kUnknownKeyword,         // a header line of no known kind
  kBadElementLine,         // not "element NAME COUNT" with a count that fits a size
  kSecondElement,          // two elements of one name
  kPropertyBeforeElement,  // a property line before any element line
  kBadPropertyLine,        // neither "property TYPE NAME" nor "property list TYPE TYPE NAME"
  kUnknownPropertyType,
  kListCountNotInteger,   // a list whose count type is not an integer type
  kVertexPropertyIsList,  // x, y, z or a colour declared as a list
  kSecondVertexProperty,  // two vertex properties for one coordinate or colour
  kNoVertexElement,       // no vertex element with x, y and z
  kNoVertices,            // a vertex element of count 0
  kHeaderTooLong,         // no end_header line within the header's limit of bytes
  kTooManyItems,          // a vertex or face count beyond the tools' limit
  kCountBeyondFile,       // more items than the bytes after the header can hold
  // The data.
  kDataEndsEarly,       // the data ends before an item of an element
  kDataEndsInItem,      // the binary data ends inside an item
  kTooFewValues,        // an ASCII line holds fewer values than its item has
  kTooManyValues,       // an ASCII line holds more values than its item has
  kNotANumber,          // an ASCII word that is not a number
  kNotOfType,           // an ASCII number outside its property's type
  kNegativeListLength,  // a list count below 0
  kNotFinite,           // a coordinate that is NaN or infinite
  kDataAfterEnd,        // data after the last item the header declares
  kBadFaceCorner,       // a face corner that is not the index of a vertex
  kLineTooLong,         // an ASCII line longer than the limit
  kTooManyCorners,      // a face of more corners than the limit
  kTooManyTriangles,    // more triangles in all than the limit
  kInputTooLong,        // the input goes on past the limit of bytes
};

// A fault and where it is. Each fault sets the fields its message names.
struct PlyError {
  PlyFault fault = PlyFault::kNone;
  size_t line = 0;       // the header line, or an ASCII item's line (from 1); 0 for none
  std::string element;   // the element the fault is in (or the second element's name)
  size_t declared = 0;   // how many items of `element` the header declares
  size_t item = 0;       // the item's index in its element, from 0
  size_t values = 0;     // how many values the item's ASCII line holds
  std::string property;  // the property concerned
  std::string word;      // the offending word, keyword or format name
  std::string type;      // the type name the word is not of
  int systemError = 0;   // errno for kCannotRead
  size_t limit = 0;      // the limit a k...TooLong or kTooMany... fault passes
  size_t bytes = 0;      // the bytes after the header for kCountBeyondFile
};

// A fault of the data in item `item` of `element` (of `declared` items), at
// ASCII line `line` (0 in binary data).
PlyError itemFault(PlyFault fault, const std::string& element, size_t declared, size_t item,
                   size_t line);

// The message for `error` in the file that `name` shows as the message names
// it (a file's name through quotedText, or "standard input"): "NAME: what is
// wrong".
std::string plyErrorMessage(const std::string& name, const PlyError& error);

#endif  // QUORVELLINTAX_TOOLS_PLY_PLY_FAULT_H_
