/*
 * Describes the PLY scalar types in one fixed table and turns raw bytes into numbers by it. A
 * lookup by name gives a pointer into that table, which lasts as long as the program, so it can be
 * kept without being owned. The range check and the decoder then work from the entry's size,
 * signedness and bounds. Decoded values come out as double, which holds each 32-bit integer
 * exactly.
 */
#include "preview/ply/ply_scalar.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

const ScalarType kScalarTypes[] = {
    {"char", 1, true, true, -128.0, 127.0},
    {"int8", 1, true, true, -128.0, 127.0},
    {"uchar", 1, true, false, 0.0, 255.0},
    {"uint8", 1, true, false, 0.0, 255.0},
    {"short", 2, true, true, -32768.0, 32767.0},
    {"int16", 2, true, true, -32768.0, 32767.0},
    {"ushort", 2, true, false, 0.0, 65535.0},
    {"uint16", 2, true, false, 0.0, 65535.0},
    {"int", 4, true, true, -2147483648.0, 2147483647.0},
    {"int32", 4, true, true, -2147483648.0, 2147483647.0},
    {"uint", 4, true, false, 0.0, 4294967295.0},
    {"uint32", 4, true, false, 0.0, 4294967295.0},
    {"float", 4, false, true, -kInf, kInf},
    {"float32", 4, false, true, -kInf, kInf},
    {"double", 8, false, true, -kInf, kInf},
    {"float64", 8, false, true, -kInf, kInf},
};

}  // namespace

const ScalarType* findScalarType(std::string_view name) {
  for (const ScalarType& type : kScalarTypes)
    if (name == type.name) return &type;
  return nullptr;
}

bool fitsScalarType(const ScalarType& type, double value) {
  if (!type.integer) return true;
  // NaN fails the first test since it equals nothing; an infinity passes it but fails the range.
  return std::floor(value) == value && value >= type.min && value <= type.max;
}

double decodeScalar(const ScalarType& type, const unsigned char* bytes, bool bigEndian) {
  std::uint64_t bits = 0;
  for (size_t i = 0; i < type.size; ++i) {
    // Bytes are taken from the most significant down: a little-endian short FE FF reads index 1,
    // then 0, giving 0xFFFE, which ends as 65534 - 65536 = -2.
    const size_t at = bigEndian ? i : type.size - 1 - i;
    bits = (bits << 8) | bytes[at];
  }
  if (!type.integer) {
    if (type.size == 4) {
      const std::uint32_t narrow = static_cast<std::uint32_t>(bits);
      float value;
      std::memcpy(&value, &narrow, sizeof value);
      return value;
    }
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // A signed value: its top bit counts as minus 2^(8 size).
  const double value = static_cast<double>(bits);
  const std::uint64_t topBit = std::uint64_t{1} << (8 * type.size - 1);
  if (type.isSigned && (bits & topBit) != 0) return value - 2.0 * static_cast<double>(topBit);
  return value;
}
