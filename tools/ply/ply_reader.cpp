/*
 * Turns the bytes of a PLY file into a PointCloud. readPly loads the whole file and hands it to
 * parsePly, which wraps parseInto and empties the cloud on failure. parseHeader first builds the
 * list of elements and properties and gives the vertex properties of interest a role. A DataCursor
 * then walks the data in exactly the declared order, through the other elements too, because where
 * a value lies depends on those before it. Values travel as doubles whatever their declared type,
 * and are narrowed only for colours.
 */
#include "tools/ply/ply_reader.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace {

enum class Format { kAscii, kBinaryLittleEndian, kBinaryBigEndian };

// A scalar type of the PLY format with its size in the binary formats and the
// range its values must lie in.
struct ScalarType {
  const char* name;
  size_t size;
  bool integer;
  bool isSigned;
  // The limits are tested only for integer types read from ASCII; a binary value fits its type by
  // its size.
  double min;
  double max;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

// Each type stands under two names, such as uchar and uint8. Properties keep pointers into this
// table, so it has to outlive every parsed header.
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

const ScalarType* findScalarType(std::string_view name) {
  for (const ScalarType& type : kScalarTypes)
    if (name == type.name) return &type;
  return nullptr;
}

// What a vertex property means to the preview.
enum Role { kX, kY, kZ, kNx, kNy, kNz, kRed, kGreen, kBlue, kRoleCount, kNoRole = -1 };

// Indexed by Role, so the order must match the enum. Positions and normals must also stay
// adjacent, because parseInto checks kX to kNz in one loop.
const char* const kRoleNames[kRoleCount] = {"x",  "y",   "z",     "nx",  "ny",
                                            "nz", "red", "green", "blue"};

// The diffuse_ names share the roles of the plain ones, so a vertex that declares both red and
// diffuse_red is refused as having a duplicate. kNoRole is -1 and must be ruled out before a role
// serves as an index.
int roleOf(std::string_view name) {
  for (int role = 0; role < kRoleCount; ++role)
    if (name == kRoleNames[role]) return role;
  if (name == "diffuse_red") return kRed;
  if (name == "diffuse_green") return kGreen;
  if (name == "diffuse_blue") return kBlue;
  return kNoRole;
}

struct Property {
  std::string name;
  const ScalarType* type = nullptr;
  const ScalarType* countType = nullptr;  // the count's type for a list, else null
  int role = kNoRole;
};

struct Element {
  std::string name;
  unsigned long long count = 0;
  std::vector<Property> properties;
};

struct Header {
  Format format = Format::kAscii;
  std::vector<Element> elements;
  size_t dataStart = 0;      // offset of the first byte after end_header's line
  size_t dataStartLine = 0;  // line number (from 1) of the first data line
};

// Carriage returns count as blanks, so lines ending in \r\n give the same words as lines ending in
// \n. The words point into the memory behind line and are valid only as long as it is.
std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The whole text must be one decimal number that fits the type: "12" passes, while "", "-1", "12x"
// and a number too large all fail.
bool parseCount(std::string_view text, unsigned long long* count) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, *count);
  return result.ec == std::errc() && result.ptr == end;
}

// Reads the header up to and including the end_header line.
bool parseHeader(std::string_view bytes, Header* header, std::string* why) {
  size_t pos = 0;
  size_t lineNumber = 0;
  bool sawFormat = false;
  while (true) {
    if (pos >= bytes.size()) {
      *why = lineNumber == 0 ? "empty file, not a PLY file" : "the header has no end_header line";
      return false;
    }
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(pos, end - pos);
    // The last line may lack its newline. pos then stops at the end of the bytes, and unless that
    // line was end_header the next turn reports it as absent.
    pos = end < bytes.size() ? end + 1 : end;
    ++lineNumber;
    const std::vector<std::string_view> words = splitWords(line);
    const std::string where = "header line " + std::to_string(lineNumber) + ": ";

    if (lineNumber == 1) {
      if (words.size() != 1 || words[0] != "ply") {
        *why = "not a PLY file (its first line is not \"ply\")";
        return false;
      }
      continue;
    }
    if (words.empty()) continue;
    const std::string_view keyword = words[0];
    if (keyword == "comment" || keyword == "obj_info") continue;
    if (keyword == "format") {
      if (words.size() != 3 || words[2] != "1.0") {
        *why = where + "expected \"format ascii|binary_little_endian|binary_big_endian 1.0\"";
        return false;
      }
      if (words[1] == "ascii") {
        header->format = Format::kAscii;
      } else if (words[1] == "binary_little_endian") {
        header->format = Format::kBinaryLittleEndian;
      } else if (words[1] == "binary_big_endian") {
        header->format = Format::kBinaryBigEndian;
      } else {
        *why = where + "unknown format '" + std::string(words[1]) + "'";
        return false;
      }
      sawFormat = true;
    } else if (keyword == "element") {
      Element element;
      if (words.size() != 3 || !parseCount(words[2], &element.count)) {
        *why = where + "expected \"element NAME COUNT\" with a count from 0";
        return false;
      }
      element.name = std::string(words[1]);
      // Element names are kept unique, so the later search for the vertex element has a single
      // answer.
      for (const Element& other : header->elements) {
        if (other.name == element.name) {
          *why = where + "a second '" + element.name + "' element";
          return false;
        }
      }
      header->elements.push_back(element);
    } else if (keyword == "property") {
      if (header->elements.empty()) {
        *why = where + "a property before any element";
        return false;
      }
      Property property;
      if (words.size() == 5 && words[1] == "list") {
        property.countType = findScalarType(words[2]);
        property.type = findScalarType(words[3]);
        property.name = std::string(words[4]);
        if (property.countType == nullptr || !property.countType->integer) {
          *why = where + "a list count must have an integer type";
          return false;
        }
      } else if (words.size() == 3) {
        property.type = findScalarType(words[1]);
        property.name = std::string(words[2]);
      } else {
        *why = where + "expected \"property TYPE NAME\" or \"property list TYPE TYPE NAME\"";
        return false;
      }
      if (property.type == nullptr) {
        *why = where + "unknown property type";
        return false;
      }
      // A property belongs to the element declared last. Roles are given only inside vertex, so an
      // x in another element is read past but not kept.
      Element& element = header->elements.back();
      if (element.name == "vertex") {
        property.role = roleOf(property.name);
        // parseInto holds one number per role, which leaves no place for a list.
        if (property.role != kNoRole && property.countType != nullptr) {
          *why = where + "the vertex property '" + property.name + "' must not be a list";
          return false;
        }
        for (const Property& other : element.properties) {
          if (property.role != kNoRole && other.role == property.role) {
            *why = where + "a second vertex property for '" + kRoleNames[property.role] + "'";
            return false;
          }
        }
      }
      element.properties.push_back(property);
    } else if (keyword == "end_header") {
      // header->format starts as kAscii, so it cannot itself show that the format line is absent.
      if (!sawFormat) {
        *why = "the header has no format line";
        return false;
      }
      // pos is just past the newline of end_header. Nothing more is skipped, because in binary
      // data a first byte that looks like a blank is part of a value.
      header->dataStart = pos;
      header->dataStartLine = lineNumber + 1;
      return true;
    } else {
      *why = where + "unknown keyword '" + std::string(keyword) + "'";
      return false;
    }
  }
}

// Looks at the first byte in memory of the 16-bit number 1, which is 1 only when the low byte
// comes first.
bool hostIsLittleEndian() {
  const std::uint16_t one = 1;
  unsigned char first = 0;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// The data after the header, value by value, in one of the three formats.
// Every read either consumes input or fails, so no loop over the data can
// run longer than the file is long.
class DataCursor {
 public:
  DataCursor(std::string_view data, Format format, size_t firstLine)
      : data_(data), format_(format), lineNumber_(firstLine - 1) {
    // Bytes are swapped when file and host disagree: a big-endian file on a little-endian host
    // gives false != true, hence true. For ASCII the result has no effect, since read returns
    // before using it. The line number starts one low because beginItem adds one for each line it
    // takes.
    swap_ = (format == Format::kBinaryLittleEndian) != hostIsLittleEndian();
  }

  // Starts the next element item: in ASCII, its own line.
  bool beginItem() {
    // Binary items have no separators, so there is nothing to look for; data that runs out is
    // noticed by read instead.
    if (format_ != Format::kAscii) return true;
    while (pos_ < data_.size()) {
      size_t end = data_.find('\n', pos_);
      if (end == std::string_view::npos) end = data_.size();
      const std::string_view line = data_.substr(pos_, end - pos_);
      pos_ = end < data_.size() ? end + 1 : end;
      ++lineNumber_;
      words_ = splitWords(line);
      nextWord_ = 0;
      // Blank lines are passed over but still counted, so the line numbers in messages match the
      // file.
      if (!words_.empty()) return true;
    }
    return false;
  }

  // Ends the item; in ASCII, its line must hold nothing more.
  bool endItem() const { return format_ != Format::kAscii || nextWord_ == words_.size(); }

  // Reads one value of `type`; *why says what is wrong when it fails.
  bool read(const ScalarType& type, double* value, std::string* why) {
    if (format_ == Format::kAscii) return readWord(type, value, why);
    // pos_ never exceeds the size, so the subtraction cannot wrap. "ends" is a signal rather than
    // a message: parseInto compares why with it, and with "short" from readWord, to word the error
    // itself. Changing either string means changing both places.
    if (data_.size() - pos_ < type.size) {
      *why = "ends";
      return false;
    }
    unsigned char bytes[8];
    std::memcpy(bytes, data_.data() + pos_, type.size);
    pos_ += type.size;
    if (swap_) {
      // Reverses the bytes in place: for size 4 it swaps 0 with 3, then 1 with 2; for size 1 it
      // does nothing.
      for (size_t i = 0; i < type.size / 2; ++i) std::swap(bytes[i], bytes[type.size - 1 - i]);
    }
    *value = decode(type, bytes);
    return true;
  }

  // True when nothing but white space (ASCII) or nothing at all (binary) is left.
  bool atEnd() const {
    if (format_ != Format::kAscii) return pos_ == data_.size();
    return data_.find_first_not_of(" \t\r\n", pos_) == std::string_view::npos;
  }

  size_t lineNumber() const { return lineNumber_; }
  size_t wordsOnLine() const { return words_.size(); }

 private:
  bool readWord(const ScalarType& type, double* value, std::string* why) {
    if (nextWord_ >= words_.size()) {
      *why = "short";
      return false;
    }
    const std::string_view word = words_[nextWord_++];
    const char* end = word.data() + word.size();
    // from_chars ignores the locale and takes no leading plus sign. It does accept "nan" and
    // "inf", which pass here for floating types; parseInto refuses them for positions and normals.
    const auto result = std::from_chars(word.data(), end, *value);
    if (result.ec != std::errc() || result.ptr != end) {
      *why = "'" + std::string(word) + "' is not a number";
      return false;
    }
    // NaN differs from its own floor and infinity lies outside the range, so neither gets through
    // as an integer. "3.0" does pass, as 3.
    if (type.integer && (std::floor(*value) != *value || *value < type.min || *value > type.max)) {
      *why = "'" + std::string(word) + "' is not a " + type.name;
      return false;
    }
    return true;
  }

  // Expects bytes already in host order. Integers are loaded unsigned and reinterpreted if the
  // type is signed: the byte 0xFF gives 255 as uchar and -1 as char. The double holds every 32-bit
  // integer exactly.
  static double decode(const ScalarType& type, const unsigned char* bytes) {
    if (!type.integer) {
      if (type.size == 4) {
        float f;
        std::memcpy(&f, bytes, 4);
        return f;
      }
      double d;
      std::memcpy(&d, bytes, 8);
      return d;
    }
    if (type.size == 1) {
      std::uint8_t v = bytes[0];
      return type.isSigned ? static_cast<double>(static_cast<std::int8_t>(v)) : v;
    }
    if (type.size == 2) {
      std::uint16_t v;
      std::memcpy(&v, bytes, 2);
      return type.isSigned ? static_cast<double>(static_cast<std::int16_t>(v)) : v;
    }
    std::uint32_t v;
    std::memcpy(&v, bytes, 4);
    return type.isSigned ? static_cast<double>(static_cast<std::int32_t>(v)) : v;
  }

  // A view, not a copy, and words_ points into the same memory, so the bytes given to the
  // constructor must outlive the cursor.
  std::string_view data_;
  Format format_;
  bool swap_ = false;
  size_t pos_ = 0;
  size_t lineNumber_;
  std::vector<std::string_view> words_;
  size_t nextWord_ = 0;
};

// Floating colours are taken as 0 to 1 and scaled: 0.5 becomes 127.5 and rounds to 128. Integer
// colours are taken as 0 to 255 whatever their width, so a ushort of 1000 is cut to 255.
unsigned char colourByte(const ScalarType& type, double value) {
  if (!type.integer) value *= 255.0;
  // Negated so that NaN also gives 0 here, before it could reach lround, whose result for it is
  // unspecified.
  if (!(value > 0.0)) return 0;
  if (value >= 255.0) return 255;
  return static_cast<unsigned char>(std::lround(value));
}

std::string itemName(const Element& element, unsigned long long index) {
  return (element.name == "vertex" ? "vertex " : element.name + " ") + std::to_string(index);
}

std::string countText(const Element& element) {
  const std::string count = std::to_string(element.count);
  if (element.name == "vertex") return count + (element.count == 1 ? " vertex" : " vertices");
  return count + " '" + element.name + "' elements";
}

// parsePly without the clean-up: may leave the vertices read before a fault.
bool parseInto(const std::string& bytes, const std::string& name, PointCloud* cloud,
               std::string* error) {
  std::string why;
  Header header;
  if (!parseHeader(bytes, &header, &why)) {
    *error = name + ": " + why;
    return false;
  }
  // Points into header.elements, which must not change from here on; the data loop recognises the
  // vertex element by comparing addresses.
  const Element* vertex = nullptr;
  for (const Element& element : header.elements)
    if (element.name == "vertex") vertex = &element;
  bool has[kRoleCount] = {};
  if (vertex != nullptr) {
    for (const Property& property : vertex->properties)
      if (property.role != kNoRole) has[property.role] = true;
  }
  if (vertex == nullptr || !has[kX] || !has[kY] || !has[kZ]) {
    *error = name + ": the header declares no vertex element with x, y and z properties";
    return false;
  }
  if (vertex->count == 0) {
    *error = name + ": the cloud has no vertices";
    return false;
  }
  cloud->hasNormals = has[kNx] && has[kNy] && has[kNz];
  // An incomplete set of channels is ignored: with only red and green declared, each point becomes
  // white.
  cloud->hasColours = has[kRed] && has[kGreen] && has[kBlue];

  DataCursor cursor(std::string_view(bytes).substr(header.dataStart), header.format,
                    header.dataStartLine);
  const bool ascii = header.format == Format::kAscii;
  for (const Element& element : header.elements) {
    // An element without properties takes no room in the file.
    if (element.properties.empty()) continue;
    const bool isVertex = &element == vertex;
    for (unsigned long long item = 0; item < element.count; ++item) {
      if (!cursor.beginItem()) {
        *error = name + ": the data ends early: the header declares " + countText(element) +
                 ", the file ends after " + std::to_string(item);
        return false;
      }
      // Where a message about this item points: its number, and its line in ASCII.
      const auto at = [&]() {
        return name + ": " + itemName(element, item) +
               (ascii ? " (line " + std::to_string(cursor.lineNumber()) + ")" : "") + ": ";
      };
      // A role that the header does not declare keeps the value 0 and a null type.
      double values[kRoleCount] = {};
      const ScalarType* types[kRoleCount] = {};
      for (const Property& property : element.properties) {
        double value = 0;
        bool ok = true;
        if (property.countType != nullptr) {
          double count = 0;
          ok = cursor.read(*property.countType, &count, &why);
          // Only a signed count type can lead here, as when the byte 0xFF is read as a char count
          // of -1.
          if (ok && count < 0) {
            why = "a negative list length";
            ok = false;
          }
          // Each list item consumes input, so a lying count ends at the data's end.
          for (double i = 0; ok && i < count; ++i) ok = cursor.read(*property.type, &value, &why);
        } else {
          ok = cursor.read(*property.type, &value, &why);
        }
        if (!ok) {
          if (why == "ends") {
            *error = name + ": the data ends early: the header declares " + countText(element) +
                     ", the file ends in " + itemName(element, item);
          } else if (why == "short") {
            *error = at() + std::to_string(cursor.wordsOnLine()) +
                     " values, fewer than the header declares";
          } else {
            *error = at() + property.name + ": " + why;
          }
          return false;
        }
        // Values without a role, list items among them, are read only to move the cursor past
        // them.
        if (isVertex && property.role != kNoRole) {
          values[property.role] = value;
          types[property.role] = property.type;
        }
      }
      if (!cursor.endItem()) {
        *error =
            at() + std::to_string(cursor.wordsOnLine()) + " values, more than the header declares";
        return false;
      }
      if (!isVertex) continue;
      for (int role = kX; role <= kNz; ++role) {
        // A null type marks an undeclared role, which needs no test. Colours are left out because
        // colourByte turns any value, NaN and infinity included, into a byte.
        if (types[role] != nullptr && !std::isfinite(values[role])) {
          *error = at() + kRoleNames[role] + " is not a finite number";
          return false;
        }
      }
      CloudPoint point;
      point.x = values[kX];
      point.y = values[kY];
      point.z = values[kZ];
      if (cloud->hasNormals) {
        point.nx = values[kNx];
        point.ny = values[kNy];
        point.nz = values[kNz];
      }
      if (cloud->hasColours) {
        point.red = colourByte(*types[kRed], values[kRed]);
        point.green = colourByte(*types[kGreen], values[kGreen]);
        point.blue = colourByte(*types[kBlue], values[kBlue]);
      } else {
        point.red = point.green = point.blue = 255;
      }
      cloud->points.push_back(point);
    }
  }
  // Leftover data means that header and contents disagree, for instance through a count that is
  // too low, so the points already read are not accepted. back() has an element to return because
  // a vertex element was required above.
  if (!cursor.atEnd()) {
    const Element& last = header.elements.back();
    *error = name + ": the data goes on after the " + countText(last) + " the header declares";
    return false;
  }
  return true;
}

}  // namespace

// name serves only to begin the error messages. The cloud is emptied first because parseInto
// appends to its points, and again after a failure so that the caller does not get part of a
// cloud.
bool parsePly(const std::string& bytes, const std::string& name, PointCloud* cloud,
              std::string* error) {
  *cloud = PointCloud();
  if (parseInto(bytes, name, cloud, error)) return true;
  *cloud = PointCloud();
  return false;
}

// If the file cannot be opened or read, *cloud stays as it was; it is emptied only once the bytes
// are loaded and parsePly runs.
bool readPly(const std::string& path, PointCloud* cloud, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string bytes;
  char buffer[1 << 16];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  // fread returns 0 both at the end of the file and on an error; ferror tells the two apart.
  const bool failed = std::ferror(file) != 0;
  // Saved now because fclose may change errno before the message is built.
  const int readErrno = errno;
  std::fclose(file);
  if (failed) {
    *error = path + ": " + std::strerror(readErrno);
    return false;
  }
  return parsePly(bytes, path, cloud, error);
}
