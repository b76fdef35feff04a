// The scalar types of PLY properties: their names, their size in the binary
// formats, the range of their values, and decoding one from its bytes.
#ifndef QUORVELLINTAX_TOOLS_PLY_PLY_SCALAR_H_
#define QUORVELLINTAX_TOOLS_PLY_PLY_SCALAR_H_

#include <cstddef>
#include <string_view>

struct ScalarType {
  const char* name;
  size_t size;  // bytes in the binary formats: 1, 2, 4 or 8
  bool integer;
  bool isSigned;
  double min;  // the range of an integer type's values; infinite for floating types
  double max;
};

// The type of a name ("uchar", "float32", ...), or null for none.
const ScalarType* findScalarType(std::string_view name);

// True when `value` is one of the type's values: any number for a floating
// type, a whole number in range for an integer type.
bool fitsScalarType(const ScalarType& type, double value);

// The value held in the type's `type.size` bytes at `bytes`, most
// significant byte first when `bigEndian`, else last.
double decodeScalar(const ScalarType& type, const unsigned char* bytes, bool bigEndian);

#endif  // QUORVELLINTAX_TOOLS_PLY_PLY_SCALAR_H_
