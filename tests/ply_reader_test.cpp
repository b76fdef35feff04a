// Tests of the tools' PLY reader: the program's own clouds, properties
// found by name, the binary formats and their scalar types, and files whose
// header and data do not agree.
#include "preview/ply/ply_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// Each row has nine values: the position, three that the reader skips, and the colour. The text is
// 132 bytes long, a number that the refusal of eight declared vertices depends on.
const char kTwoVertices[] =
    "0.500000 -1.250000 2.000000 0.500000 -1.250000 0.000000 10 200 255\n"
    "-0.000001 0.134922 0.151129 -0.000001 0.134922 0.000000 0 63 128\n";

// Each channel is checked on its own, so one failure does not hide the others. A failure is
// reported at these lines, not at the caller's.
void expectColour(const CloudPoint& point, int red, int green, int blue) {
  EXPECT_EQ(point.red, red);
  EXPECT_EQ(point.green, green);
  EXPECT_EQ(point.blue, blue);
}

// Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
// After a failed parse the test runs on, so callers assert the number of points before they index
// them.
PointCloud parseOk(const std::string& bytes) {
  PointCloud cloud;
  std::string error;
  EXPECT_TRUE(parsePly(bytes, "cloud.ply", &cloud, &error)) << error;
  return cloud;
}

TEST(PlyReader, ReadsTheProgramsCloud) {
  const PointCloud cloud = parseOk(plyHeader(2) + kTwoVertices);
  ASSERT_EQ(cloud.points.size(), 2u);
  const CloudPoint& a = cloud.points[0];
  EXPECT_EQ(a.x, 0.5);
  EXPECT_EQ(a.y, -1.25);
  EXPECT_EQ(a.z, 2.0);
  expectColour(a, 10, 200, 255);
  const CloudPoint& b = cloud.points[1];
  // Neither -0.000001 nor 0.151129 has an exact float, so these equalities hold only if the text
  // is turned into a double without passing through float.
  EXPECT_EQ(b.x, -0.000001);
  EXPECT_EQ(b.z, 0.151129);
  expectColour(b, 0, 63, 128);
}

TEST(PlyReader, FindsPropertiesByNameAndSkipsTheRest) {
  // Colours first, an unknown scalar and a list among them, CRLF line ends,
  // a face element before and after the vertices, blank lines in the data.
  const std::string text =
      "ply\r\nformat ascii 1.0\r\ncomment other software\r\nobj_info a scanner\r\n"
      "element camera 1\r\nproperty float focal\r\n"
      "element vertex 2\r\nproperty uchar blue\r\nproperty uchar green\r\nproperty uchar red\r\n"
      "property double intensity\r\nproperty list uchar int extra\r\nproperty float z\r\n"
      "property float y\r\nproperty float x\r\n"
      "element face 1\r\nproperty list uchar int vertex_indices\r\nend_header\r\n"
      "35\r\n"
      "1 2 3 0.5 2 7 8 -3 -2 -1\r\n"
      "\r\n"
      "4 5 6 1e3 0 1.5e-1 2.5 3\r\n"
      "3 0 1 1\r\n";
  // The first vertex row reads blue 1, green 2, red 3, intensity 0.5, a list of 2 items (7 and 8),
  // then z -3, y -2, x -1. In the second the list length is 0, so z follows it directly. A reader
  // that took columns by position, or miscounted the list, would mix these up.
  const PointCloud cloud = parseOk(text);
  ASSERT_EQ(cloud.points.size(), 2u);
  EXPECT_EQ(cloud.points[0].x, -1);
  EXPECT_EQ(cloud.points[0].y, -2);
  EXPECT_EQ(cloud.points[0].z, -3);
  expectColour(cloud.points[0], 3, 2, 1);
  EXPECT_EQ(cloud.points[1].x, 3);
  EXPECT_EQ(cloud.points[1].y, 2.5);
  // The property is declared float, but the ASCII value is compared with the double 0.15: text is
  // not rounded to the declared type.
  EXPECT_EQ(cloud.points[1].z, 0.15);
}

// Colours are optional, while a missing coordinate is refused in the table further down.
TEST(PlyReader, CloudWithoutColoursIsWhite) {
  const PointCloud cloud = parseOk(
      "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
      "property float z\nend_header\n1 2 3\n");
  ASSERT_EQ(cloud.points.size(), 1u);
  expectColour(cloud.points[0], 255, 255, 255);
}

TEST(PlyReader, ColoursOfOtherTypes) {
  // Floating channels are 0..1; wider integers are clamped to a byte.
  const PointCloud cloud = parseOk(
      "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\n"
      "property float z\nproperty float red\nproperty ushort green\nproperty int blue\n"
      "end_header\n0 0 0 0.5 300 -4\n0 0 0 1.5 255 17\n");
  ASSERT_EQ(cloud.points.size(), 2u);
  // 0.5 * 255 is 127.5, which rounds up to 128. 300 fits a ushort, so it is clamped to 255 and not
  // refused, and -4 becomes 0.
  expectColour(cloud.points[0], 128, 255, 0);
  // The float 1.5 lies above the 0..1 range and is clamped to 255. The ushort 255 and the int 17
  // pass unchanged, which shows that integers are not scaled.
  expectColour(cloud.points[1], 255, 255, 17);
}

// A binary PLY of the two vertices of kTwoVertices' shape: float x y z,
// a list the reader skips, and uchar colours, in the given byte order.
std::string binaryCloud(bool bigEndian) {
  // The header is text in both byte orders; just the format word and the bytes after end_header
  // differ. Other tests search this text for "vertex 2" and "end_header" to alter it, so those
  // words must stay as they are.
  std::string bytes = std::string("ply\nformat ") +
                      (bigEndian ? "binary_big_endian" : "binary_little_endian") +
                      " 1.0\nelement vertex 2\nproperty float x\nproperty float y\n"
                      "property float z\nproperty list uchar short skipped\nproperty uchar red\n"
                      "property uchar green\nproperty uchar blue\nend_header\n";
  // Appends one scalar in the file's byte order, whatever the order of the machine that runs the
  // test. The buffer takes 8 bytes, so size must not be larger.
  const auto put = [&](const void* value, size_t size) {
    unsigned char raw[8];
    std::memcpy(raw, value, size);
    const std::uint16_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    // The first byte in memory of the 16-bit number 1 is 1 on a little-endian host and 0 on a
    // big-endian one. Comparing hostLittle with bigEndian then tells whether to reverse: they are
    // equal exactly when host and file differ in order.
    const bool hostLittle = first == 1;
    for (size_t i = 0; i < size; ++i)
      bytes.push_back(static_cast<char>(raw[hostLittle == bigEndian ? size - 1 - i : i]));
  };
  const float positions[2][3] = {{0.5f, -1.25f, 2.0f}, {1e-3f, 3.5f, -7.0f}};
  const unsigned char colours[2][3] = {{10, 200, 255}, {0, 63, 128}};
  // A vertex takes 12 bytes of position, 1 of list length, 4 of items and 3 of colour: 20 bytes,
  // so 40 for both. The tests that cut or extend this data count on these sizes.
  for (int v = 0; v < 2; ++v) {
    for (float p : positions[v]) put(&p, 4);
    const unsigned char listLength = 2;
    put(&listLength, 1);
    // The items are two bytes wide and the colours come after them, so a reader that skipped the
    // wrong number of bytes would return wrong colours.
    const std::int16_t items[2] = {-300, 7};
    for (std::int16_t item : items) put(&item, 2);
    for (unsigned char c : colours[v]) put(&c, 1);
  }
  return bytes;
}

TEST(PlyReader, ReadsBothBinaryByteOrders) {
  // Both files hold the same values, so one set of expectations serves for both orders.
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    const PointCloud cloud = parseOk(binaryCloud(bigEndian));
    ASSERT_EQ(cloud.points.size(), 2u);
    EXPECT_EQ(cloud.points[0].x, 0.5);
    EXPECT_EQ(cloud.points[0].y, -1.25);
    // The file stores a 4-byte float, and widening it to double is exact. The expected value is
    // therefore the float 1e-3f, not the double 1e-3, which differs from it.
    EXPECT_EQ(cloud.points[1].x, 1e-3f);
    EXPECT_EQ(cloud.points[1].z, -7.0);
    EXPECT_EQ(cloud.points[0].green, 200);
    EXPECT_EQ(cloud.points[1].blue, 128);
  }
}

// A binary header for one vertex: x of `type`, then uchar y and z.
std::string oneVertexHeader(bool bigEndian, const std::string& type) {
  // y and z are one byte each, so the data of a valid file is the size of x's type plus 2 bytes.
  return std::string("ply\nformat ") + (bigEndian ? "binary_big_endian" : "binary_little_endian") +
         " 1.0\nelement vertex 1\nproperty " + type +
         " x\nproperty uchar y\nproperty uchar z\nend_header\n";
}

// Both spellings of each type are covered, such as "short" and "int16". Signed and unsigned types
// share byte patterns with different results: 0xff 0xfe is -2 as a short and 65534 as a ushort.
TEST(PlyReader, DecodesEveryBinaryScalarType) {
  struct Case {
    const char* type;
    std::vector<unsigned char> bigEndian;  // x's bytes, most significant first
    double x;
  };
  // The multi-byte patterns change their value when reversed, or would lose a bit if cut short.
  // The last double has just its lowest bit set beside the leading bytes, so it comes out as
  // -10.000000000000002 and not -10, which decoding through float would lose.
  const Case cases[] = {
      {"char", {0xff}, -1},
      {"int8", {0x80}, -128},
      {"uchar", {0xff}, 255},
      {"uint8", {0x7f}, 127},
      {"short", {0xff, 0xfe}, -2},
      {"int16", {0x80, 0x00}, -32768},
      {"ushort", {0xff, 0xfe}, 65534},
      {"uint16", {0x01, 0x02}, 258},
      {"int", {0xff, 0xff, 0xff, 0xfe}, -2},
      {"int32", {0x80, 0x00, 0x00, 0x00}, -2147483648.0},
      {"uint", {0xff, 0xff, 0xff, 0xff}, 4294967295.0},
      {"uint32", {0x01, 0x02, 0x03, 0x04}, 16909060},
      {"float", {0x3f, 0xc0, 0x00, 0x00}, 1.5},
      {"float32", {0xc1, 0x20, 0x00, 0x00}, -10},
      {"double", {0x3f, 0xf8, 0, 0, 0, 0, 0, 0}, 1.5},
      {"float64", {0xc0, 0x24, 0, 0, 0, 0, 0, 0x01}, -10.000000000000002},
  };
  for (const Case& c : cases) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE(std::string(c.type) + (bigEndian ? " big-endian" : " little-endian"));
      std::string bytes = oneVertexHeader(bigEndian, c.type);
      // The table lists the most significant byte first. A big-endian file takes the bytes in that
      // order, a little-endian one from the last index down to 0.
      for (size_t i = 0; i < c.bigEndian.size(); ++i)
        bytes.push_back(static_cast<char>(c.bigEndian[bigEndian ? i : c.bigEndian.size() - 1 - i]));
      // y is 7 and z is 9, straight after x. If the reader took too many or too few bytes for x,
      // these two would be wrong or the file would seem to have the wrong length.
      bytes += "\x07\x09";
      const PointCloud cloud = parseOk(bytes);
      ASSERT_EQ(cloud.points.size(), 1u);
      EXPECT_EQ(cloud.points[0].x, c.x);
      EXPECT_EQ(cloud.points[0].y, 7);
      EXPECT_EQ(cloud.points[0].z, 9);
    }
  }
}

// Normals and other values the tools do not use are read past whatever they
// hold, and elements without properties take no room however many there are.
TEST(PlyReader, ReadsPastWhatTheToolsDoNotUse) {
  struct Case {
    const char* what;
    std::string bytes;
    // The last point is compared because it lies behind the values to be skipped in the rows
    // before it. For the binary case that is the second vertex of binaryCloud.
    double x, y, z;  // of the last point
    size_t points;
  };
  std::string binaryWithEdges = binaryCloud(true);
  // The new element goes in after the vertex properties and before end_header, so it belongs
  // behind the vertex data and needs no bytes there. The same count of 4294967295 is refused for
  // vertices, which do have properties.
  binaryWithEdges.insert(binaryWithEdges.find("end_header"), "element edge 4294967295\n");
  const Case cases[] = {
      {"NaN normal", plyHeader(1) + "1 2 3 nan 2 0 1 2 3\n", 1, 2, 3, 1},
      {"infinite intensity",
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
       "property float z\nproperty float intensity\nend_header\n4 5 6 -inf\n",
       4, 5, 6, 1},
      {"ASCII element of the largest count without properties",
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
       "property float z\nelement edge 4294967295\nend_header\n1 2 3\n",
       1, 2, 3, 1},
      {"binary element of the largest count without properties", binaryWithEdges, 1e-3f, 3.5, -7,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PointCloud cloud = parseOk(c.bytes);
    ASSERT_EQ(cloud.points.size(), c.points);
    EXPECT_EQ(cloud.points.back().x, c.x);
    EXPECT_EQ(cloud.points.back().y, c.y);
    EXPECT_EQ(cloud.points.back().z, c.z);
  }
}

const std::string kXyzHeader =
    "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\n"
    "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
    "end_header\n";

// One binary vertex of uchar x, y and z with a list of double items after
// its count of `countType`, the vertex's bytes after the coordinates `tail`.
std::string binaryListVertex(const std::string& countType, const std::string& tail) {
  // The list comes last, so tail starts with the bytes of the count and goes on with items of 8
  // bytes each. The coordinates 1, 2 and 3 are valid, which leaves the list as the thing to be
  // refused.
  return "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty uchar x\n"
         "property uchar y\nproperty uchar z\nproperty list " +
         countType + " double extra\nend_header\n\x01\x02\x03" + tail;
}

// Each case runs through both forms of parsePly, the one that reports a PlyError and the one that
// writes text. Header lines in the messages count from 1, vertices from 0.
TEST(PlyReader, RefusesFilesThatAreNotWhatTheySay) {
  struct Case {
    const char* what;
    // Some of these hold zero bytes, so they must be std::string: a char pointer would end at the
    // first zero.
    std::string bytes;
    PlyFault fault;
    const char* message;  // the message after "cloud.ply: "
  };
  using F = PlyFault;
  const std::string binary = binaryCloud(false);
  // Changes the declared count and leaves the 40 data bytes alone, so the header and the data no
  // longer agree.
  const auto binaryOf = [&](const std::string& count) {
    std::string bytes = binary;
    const std::string declared = "element vertex 2";
    // The search text must occur in the header: if find came back with npos, replace would throw
    // std::out_of_range.
    return bytes.replace(bytes.find(declared), declared.size(), "element vertex " + count);
  };
  // Which fault a wrong count gives depends on its size. Nine one-digit values with their
  // separators take 18 bytes a row. Three rows could fit in the 132 bytes, so the lack is met
  // while reading, after 2 vertices. Eight need at least 143 and are refused from the header.
  // 4294967295 is refused for passing the limit of 10000000. In binary a vertex with an empty list
  // takes 16 bytes, so three need 48, more than the 40 present.
  const Case cases[] = {
      {"empty file", "", F::kEmptyFile, "empty file, not a PLY file"},
      {"not a PLY", "solid cube\nfacet normal 0 0 1\n", F::kNotPly,
       "not a PLY file (its first line is not \"ply\")"},
      {"no end_header", "ply\nformat ascii 1.0\nelement vertex 0\n", F::kNoEndHeader,
       "the header has no end_header line"},
      {"no format", "ply\nelement vertex 1\nproperty float x\nend_header\n", F::kNoFormat,
       "the header has no format line"},
      {"format of another version", "ply\nformat ascii 2.0\nend_header\n", F::kBadFormatLine,
       "header line 2: expected \"format ascii|binary_little_endian|binary_big_endian 1.0\""},
      {"unknown format", "ply\nformat binary_middle_endian 1.0\nend_header\n", F::kUnknownFormat,
       "header line 2: unknown format 'binary_middle_endian'"},
      {"unknown keyword", "ply\nformat ascii 1.0\nelemnt vertex 1\nend_header\n",
       F::kUnknownKeyword, "header line 3: unknown keyword 'elemnt'"},
      {"overlong keyword", "ply\nformat ascii 1.0\n" + std::string(100000, 'k') + "\nend_header\n",
       F::kUnknownKeyword,
       "header line 3: unknown keyword 'kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk...'"},
      {"negative count", "ply\nformat ascii 1.0\nelement vertex -1\nend_header\n",
       F::kBadElementLine, "header line 3: expected \"element NAME COUNT\" with a count from 0"},
      {"count beyond 64 bits",
       "ply\nformat ascii 1.0\nelement vertex 99999999999999999999\nend_header\n",
       F::kBadElementLine, "header line 3: expected \"element NAME COUNT\" with a count from 0"},
      {"element without a count", "ply\nformat ascii 1.0\nelement vertex\nend_header\n",
       F::kBadElementLine, "header line 3: expected \"element NAME COUNT\" with a count from 0"},
      {"two elements of a name",
       "ply\nformat ascii 1.0\nelement vertex 1\nelement vertex 1\nend_header\n", F::kSecondElement,
       "header line 4: a second 'vertex' element"},
      {"property before any element", "ply\nformat ascii 1.0\nproperty float x\nend_header\n",
       F::kPropertyBeforeElement, "header line 3: a property before any element"},
      {"property of four words",
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x y\nend_header\n",
       F::kBadPropertyLine,
       "header line 4: expected \"property TYPE NAME\" or \"property list TYPE TYPE NAME\""},
      {"unknown type", "ply\nformat ascii 1.0\nelement vertex 1\nproperty real x\nend_header\n",
       F::kUnknownPropertyType, "header line 4: unknown property type"},
      {"list of a float count",
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty list float int extra\nend_header\n",
       F::kListCountNotInteger, "header line 4: a list count must have an integer type"},
      {"x as a list",
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty list uchar float x\nend_header\n",
       F::kVertexPropertyIsList, "header line 4: the vertex property 'x' must not be a list"},
      {"x twice",
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty double x\n"
       "end_header\n",
       F::kSecondVertexProperty, "header line 5: a second vertex property for 'x'"},
      {"red and diffuse_red",
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty uchar red\nproperty uchar diffuse_red\n"
       "end_header\n",
       F::kSecondVertexProperty, "header line 5: a second vertex property for 'red'"},
      {"no vertex element", "ply\nformat ascii 1.0\nelement face 0\nend_header\n",
       F::kNoVertexElement, "the header declares no vertex element with x, y and z properties"},
      {"no z",
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
       "end_header\n1 2\n",
       F::kNoVertexElement, "the header declares no vertex element with x, y and z properties"},
      {"zero vertices", plyHeader(0), F::kNoVertices, "the cloud has no vertices"},
      {"header claims more vertices", plyHeader(3) + kTwoVertices, F::kDataEndsEarly,
       "the data ends early: the header declares 3 vertices, the file ends after 2"},
      {"header claims more vertices than the tools read", plyHeader(4294967295) + kTwoVertices,
       F::kTooManyItems,
       "the header declares 4294967295 vertices, more than the 10000000 the tools read"},
      {"header claims more vertices than the file holds", plyHeader(8) + kTwoVertices,
       F::kCountBeyondFile,
       "the header declares 8 vertices, more than the 132 bytes after the header can hold"},
      {"header claims fewer vertices", plyHeader(1) + kTwoVertices, F::kDataAfterEnd,
       "the data goes on after the 1 vertex the header declares"},
      {"a line cut short", kXyzHeader + "1 2 3 4 5 6\n1.0 2.0 3.0 4\n", F::kTooFewValues,
       "vertex 1 (line 12): 4 values, fewer than the header declares"},
      {"a line too long", kXyzHeader + "1 2 3 4 5 6 7\n1 2 3 4 5 6\n", F::kTooManyValues,
       "vertex 0 (line 11): 7 values, more than the header declares"},
      {"an overlong line",
       kXyzHeader + "1 2 3 4 5 6" + std::string(100000, ' ') + "7\n1 2 3 4 5 6\n",
       F::kTooManyValues, "vertex 0 (line 11): 7 values, more than the header declares"},
      {"a line past the limit",
       kXyzHeader + "1 2 3 4 5 6" + std::string(1 << 20, ' ') + "7\n1 2 3 4 5 6\n", F::kLineTooLong,
       "vertex 0 (line 11): the line is longer than 1048576 bytes, the most the tools read"},
      {"NaN coordinate", kXyzHeader + "1 2 3 4 5 6\n1 nan 3 4 5 6\n", F::kNotFinite,
       "vertex 1 (line 12): y is not a finite number"},
      {"infinite coordinate", kXyzHeader + "-inf 2 3 4 5 6\n1 2 3 4 5 6\n", F::kNotFinite,
       "vertex 0 (line 11): x is not a finite number"},
      {"text for a number", kXyzHeader + "1 2 3 4 5 6\n1 2 three 4 5 6\n", F::kNotANumber,
       "vertex 1 (line 12): z: 'three' is not a number"},
      {"an overlong number", kXyzHeader + "1 2 3 4 5 " + std::string(100000, '6') + "\n",
       F::kNotANumber,
       "vertex 0 (line 11): blue: '6666666666666666666666666666666666666666...' is not a "
       "number"},
      {"colour beyond a byte", kXyzHeader + "1 2 3 256 5 6\n1 2 3 4 5 6\n", F::kNotOfType,
       "vertex 0 (line 11): red: '256' is not a uchar"},
      {"fractional colour", kXyzHeader + "1 2 3 4 5.5 6\n1 2 3 4 5 6\n", F::kNotOfType,
       "vertex 0 (line 11): green: '5.5' is not a uchar"},
      {"unsigned coordinate below 0",
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty uint x\nproperty uint y\n"
       "property uint z\nend_header\n0 -1 0\n",
       F::kNotOfType, "vertex 0 (line 8): y: '-1' is not a uint"},
      {"negative list length",
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
       "property float z\nproperty list char int extra\nend_header\n1 2 3 -1\n",
       F::kNegativeListLength, "vertex 0 (line 9): extra: a negative list length"},
      {"list longer than the line",
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
       "property float z\nproperty list uchar int extra\nend_header\n1 2 3 200 1 2\n",
       F::kTooFewValues, "vertex 0 (line 9): 6 values, fewer than the header declares"},
      {"binary cut short", binary.substr(0, binary.size() - 4), F::kDataEndsInItem,
       "the data ends early: the header declares 2 vertices, the file ends in vertex 1"},
      {"binary claims more vertices than the file holds", binaryOf("3"), F::kCountBeyondFile,
       "the header declares 3 vertices, more than the 40 bytes after the header can hold"},
      {"binary claims the most vertices a size holds", binaryOf("4294967295"), F::kTooManyItems,
       "the header declares 4294967295 vertices, more than the 10000000 the tools read"},
      {"binary with bytes after", binary + "x", F::kDataAfterEnd,
       "the data goes on after the 2 vertices the header declares"},
      {"binary list longer than the file", binary.substr(0, binary.size() - 8) + "\xff",
       F::kDataEndsInItem,
       "the data ends early: the header declares 2 vertices, the file ends in vertex 1"},
      {"binary list of the largest count",
       binaryListVertex("uint", std::string(4, '\xff') + std::string(8, '\0')), F::kDataEndsInItem,
       "the data ends early: the header declares 1 vertex, the file ends in vertex 0"},
      {"binary negative list length", binaryListVertex("int", std::string(4, '\xff')),
       F::kNegativeListLength, "vertex 0: extra: a negative list length"},
      {"binary NaN coordinate",
       oneVertexHeader(false, "float") + std::string("\x00\x00\xc0\x7f\x01\x02", 6), F::kNotFinite,
       "vertex 0: x is not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointCloud cloud;
    // Puts a stale point in the cloud, so that the check for an empty one shows that a refused
    // file clears what the caller had there.
    cloud.points.resize(1);
    PlyError fault;
    EXPECT_FALSE(parsePly(c.bytes, &cloud, &fault));
    // On a mismatch the streamed message tells in words which fault was reported instead.
    EXPECT_TRUE(fault.fault == c.fault) << plyErrorMessage("cloud.ply", fault);
    EXPECT_TRUE(cloud.points.empty());
    std::string error;
    // The second form takes the name to put before the message, and must give the same verdict on
    // the same bytes.
    EXPECT_FALSE(parsePly(c.bytes, "cloud.ply", &cloud, &error));
    EXPECT_EQ(error, std::string("cloud.ply: ") + c.message);
    EXPECT_TRUE(cloud.points.empty());
  }
}

TEST(PlyReader, ReadsTheFacesOfAMesh) {
  // Triangles and a quad (split into a fan), in ASCII and in binary with the
  // corner list of another name and types; a polygon of two corners is
  // passed over.
  const std::string header =
      "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
      "property float z\nelement face 3\nproperty uchar flags\n"
      "property list uchar int vertex_indices\nend_header\n";
  const std::string vertices = "0 0 0\n1 0 0\n1 1 0\n0 1 0\n";
  // Each row is the flags value 7, the number of corners, then the corners. Four vertices are
  // declared, so valid corners are 0 to 3.
  const PointCloud ascii = parseOk(header + vertices + "7 3 0 1 2\n7 4 0 1 2 3\n7 2 0 1\n");
  ASSERT_EQ(ascii.points.size(), 4u);
  // The quad 0 1 2 3 becomes 0 1 2 and 0 2 3, both starting at its first corner. With the plain
  // triangle before it and nothing from the two-cornered face, three triangles remain.
  EXPECT_EQ(ascii.triangles, (std::vector<std::array<size_t, 3>>{{0, 1, 2}, {0, 1, 2}, {0, 2, 3}}));

  std::string binary =
      "ply\nformat binary_big_endian 1.0\nelement vertex 3\nproperty uchar x\nproperty uchar y\n"
      "property uchar z\nelement face 1\nproperty list ushort uint vertex_index\nend_header\n";
  // The length is given because the literal holds zero bytes, at which the plain constructor would
  // stop. Nine bytes are three vertices of three uchars.
  binary += std::string("\0\0\0\1\0\0\0\1\0", 9);
  // The corner count 3 takes two bytes and each of the corners 2, 1 and 0 takes four, most
  // significant first: 2 + 12 = 14 bytes. The corners keep the file's order, so the triangle is
  // {2, 1, 0}, not sorted.
  binary += std::string("\0\3\0\0\0\2\0\0\0\1\0\0\0\0", 14);
  EXPECT_EQ(parseOk(binary).triangles, (std::vector<std::array<size_t, 3>>{{2, 1, 0}}));

  // A corner that is no vertex's index.
  struct Case {
    const char* face;
    const char* message;
  } cases[] = {{"3 0 1 4", "4"}, {"3 0 -1 2", "-1"}, {"3 0 1.5 2", "1.5"}};
  const std::string floatHeader =
      "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
      "property float z\nelement face 1\nproperty list uchar float vertex_indices\nend_header\n";
  for (const Case& c : cases) {
    PointCloud cloud;
    std::string error;
    EXPECT_FALSE(parsePly(floatHeader + vertices + c.face + "\n", "mesh.ply", &cloud, &error));
    EXPECT_EQ(error, std::string("mesh.ply: face 0 (line 14): vertex_indices holds ") + c.message +
                         ", which is not the index of a vertex")
        << c.face;
    // The vertices before the bad face were valid, but no part of the mesh may be handed back.
    EXPECT_TRUE(cloud.triangles.empty());
  }
}

TEST(PlyReader, ReadsAFileAndNamesOneItCannotRead) {
  TempDir dir;
  writeText(dir.file("scan.ply"), plyHeader(2) + kTwoVertices);
  PointCloud cloud;
  std::string error;
  EXPECT_TRUE(readPly(dir.file("scan.ply"), &cloud, &error)) << error;
  EXPECT_EQ(cloud.points.size(), 2u);

  EXPECT_FALSE(readPly(dir.file("missing.ply"), &cloud, &error));
  // The path is in quotes here, and the rest is the system's own text for the failure.
  EXPECT_EQ(error, "\"" + dir.file("missing.ply") + "\": No such file or directory");
  // On Linux a directory can be opened for reading and it is the read that fails, so read errors
  // must be reported as well as failures to open.
  EXPECT_FALSE(readPly(dir.path(), &cloud, &error));
  EXPECT_EQ(error, "\"" + dir.path() + "\": Is a directory");
  // Not read to its end, which it has not.
  EXPECT_FALSE(readPly("/dev/zero", &cloud, &error));
  EXPECT_EQ(error, "\"/dev/zero\": not a PLY file (its first line is not \"ply\")");
}

// A binary cloud of one vertex and `faces` faces of no corners, one byte
// each, of which the header declares `declared`.
std::string oneBytePerFace(size_t faces, size_t declared) {
  // The 3 bytes are the vertex's coordinates. Each further zero byte is a corner count of 0, a
  // face without items and so without triangles. With faces and declared different, the header and
  // the data disagree.
  return "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty uchar x\n"
         "property uchar y\nproperty uchar z\nelement face " +
         std::to_string(declared) + "\nproperty list uchar int vertex_indices\nend_header\n" +
         std::string(3 + faces, '\0');
}

// The cloud read from what the shell command `command` writes to a pipe,
// whose size is not known, within `limits`.
PlyError readFromPipe(const std::string& command, const PlyLimits& limits, PointCloud* cloud) {
  // A pipe has no size to ask for, so a declared count cannot be held against the length of the
  // file as it is for regular files and memory.
  std::FILE* pipe = popen(command.c_str(), "r");
  PlyError fault;
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    // The fault is still in its default state here. The test has already been marked as failed,
    // and the caller's comparison fails too.
    return fault;
  }
  PlySource source(pipe, limits.inputBytes);
  readPlySource(&source, limits, cloud, &fault);
  // Closing comes after the read because a command such as "cat /dev/zero" does not end by itself:
  // it is stopped when it writes to a pipe with no reader. The exit status is ignored for that
  // reason.
  pclose(pipe);
  return fault;
}

// An input that goes on and on, a header that never ends, counts that the
// file cannot hold or that pass the tools' limits are refused once the limit
// is met, and the bytes past it are not read.
TEST(PlyReader, ReadsNoFurtherThanTheLimits) {
  TempDir dir;
  writeText(dir.file("ascii.ply"), plyHeader(2) + kTwoVertices);
  writeText(dir.file("binary.ply"), binaryCloud(false));
  std::string threeDeclared = binaryCloud(false);
  // The text replaced is 8 characters long, as is the new one. The data still ends exactly after
  // two whole vertices, so the fault is "ends after 2" and not an end within a vertex.
  threeDeclared.replace(threeDeclared.find("vertex 2"), 8, "vertex 3");
  writeText(dir.file("three.ply"), threeDeclared);
  // One more than the 10000000 the tools read, the smallest count that must be refused for its
  // size.
  writeText(dir.file("many.ply"), plyHeader(10000001) + kTwoVertices);
  writeText(dir.file("faces.ply"), oneBytePerFace(1000, 1001));
  // The length field claims 4294967295 items of 8 bytes, and the file ends there. The zeros that
  // the case adds from /dev/zero are valid items, so nothing but the input limit stops the read.
  writeText(dir.file("list.ply"), binaryListVertex("uint", std::string(4, '\xff')));
  PlyLimits small;
  // 1048576 bytes, the number in the expected message, so that this case ends after a small read.
  small.inputBytes = 1 << 20;
  struct Case {
    const char* what;
    std::string command;
    PlyLimits limits;
    PlyFault fault;
    const char* message;  // after "standard input: "
  };
  using F = PlyFault;
  const std::string at = "cd " + dir.path() + " && ";
  // Many of these commands write without end, so a reader that waited for the end of its input
  // would hang instead of failing. White space may follow ASCII data, but an endless run of it is
  // refused as data that goes on. A face count one too high, 1001 for 1000, is found by reading
  // here, as a pipe has no length to compare it with.
  const Case cases[] = {
      {"zeros only", "cat /dev/zero", PlyLimits(), F::kNotPly,
       "not a PLY file (its first line is not \"ply\")"},
      {"a header that never ends", "printf 'ply\\nformat ascii 1.0\\n'; cat /dev/zero", PlyLimits(),
       F::kHeaderTooLong,
       "the header has no end_header line within 1048576 bytes, the most the tools read"},
      {"ASCII data and zeros after it", at + "cat ascii.ply /dev/zero", PlyLimits(),
       F::kDataAfterEnd, "the data goes on after the 2 vertices the header declares"},
      {"ASCII data and endless white space", at + "cat ascii.ply; yes ' '", PlyLimits(),
       F::kDataAfterEnd, "the data goes on after the 2 vertices the header declares"},
      {"binary data and zeros after it", at + "cat binary.ply /dev/zero", PlyLimits(),
       F::kDataAfterEnd, "the data goes on after the 2 vertices the header declares"},
      {"binary data cut between vertices", at + "cat three.ply", PlyLimits(), F::kDataEndsEarly,
       "the data ends early: the header declares 3 vertices, the file ends after 2"},
      {"more vertices than the tools read", at + "cat many.ply", PlyLimits(), F::kTooManyItems,
       "the header declares 10000001 vertices, more than the 10000000 the tools read"},
      {"one byte a face, a face short", at + "cat faces.ply", PlyLimits(), F::kDataEndsEarly,
       "the data ends early: the header declares 1001 'face' elements, the file ends after 1000"},
      {"a list of the largest count that zeros fill", at + "cat list.ply /dev/zero", small,
       F::kInputTooLong, "the input goes on past 1048576 bytes, the most the tools read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointCloud cloud;
    // The return value is the PlyError alone, so success would show as a fault that differs from
    // the expected one.
    const PlyError fault = readFromPipe(c.command, c.limits, &cloud);
    EXPECT_TRUE(fault.fault == c.fault) << plyErrorMessage("standard input", fault);
    EXPECT_EQ(plyErrorMessage("standard input", fault),
              std::string("standard input: ") + c.message);
    EXPECT_TRUE(cloud.points.empty());
  }
}

// A cloud that fills the input limit to its last byte is read; one byte more
// after it, even white space the data may end with, is an input that goes on
// past the limit, from memory, a regular file and a pipe alike.
TEST(PlyReader, RefusesAnInputThatGoesOnPastTheLimit) {
  const std::string ascii = plyHeader(2) + kTwoVertices;
  const std::string binary = binaryCloud(false);
  struct Case {
    const char* what;
    std::string bytes;
    size_t limit;
    PlyFault fault;
  };
  using F = PlyFault;
  // The limit is inclusive: a cloud of exactly that size is read. A blank after ASCII data is fine
  // at size + 1 and refused at size. The extra byte after binary data is refused either way, as
  // data after the end when it lies within the limit and as too long an input when it lies past
  // it.
  const Case cases[] = {
      {"ASCII, ending at the limit", ascii, ascii.size(), F::kNone},
      {"ASCII, a blank after the limit", ascii + " ", ascii.size(), F::kInputTooLong},
      {"ASCII, a line after the limit", ascii + "\n1 2 3\n", ascii.size(), F::kInputTooLong},
      {"ASCII, a blank within the limit", ascii + " ", ascii.size() + 1, F::kNone},
      {"binary, ending at the limit", binary, binary.size(), F::kNone},
      {"binary, a byte after the limit", binary + '\0', binary.size(), F::kInputTooLong},
      {"binary, a byte within the limit", binary + '\0', binary.size() + 1, F::kDataAfterEnd},
  };
  TempDir dir;
  const std::string path = dir.file("cloud.ply");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlyLimits limits;
    limits.inputBytes = c.limit;
    // The file must be written before either stream is opened, as both the regular file and the
    // "cat" behind the pipe read this path. Each case overwrites the last one's bytes.
    writeText(path, c.bytes);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::FILE* pipe = popen(("cat " + path).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    PlySource memory(c.bytes, c.limit), regular(file, c.limit), piped(pipe, c.limit);
    // Each source is read once from its start and gets its own cloud and fault, so no result can
    // carry over from one kind of input to the next.
    for (PlySource* source : {&memory, &regular, &piped}) {
      PointCloud cloud;
      PlyError fault;
      EXPECT_EQ(readPlySource(source, limits, &cloud, &fault), c.fault == F::kNone);
      EXPECT_TRUE(fault.fault == c.fault) << plyErrorMessage("cloud.ply", fault);
      // Two points come back on success. A refusal must leave none, even when both vertices were
      // valid and the fault came after them.
      EXPECT_EQ(cloud.points.size(), c.fault == F::kNone ? 2u : 0u);
      if (c.fault == F::kInputTooLong) {
        EXPECT_EQ(plyErrorMessage("cloud.ply", fault), "cloud.ply: the input goes on past " +
                                                           std::to_string(c.limit) +
                                                           " bytes, the most the tools read");
      }
    }
    // The test closes both streams itself once the sources have been read. The sources still exist
    // until the end of this pass but are not read again.
    std::fclose(file);
    pclose(pipe);
  }
}

// A regular file's size bounds the counts its header may declare: a file of
// a byte a face is read, one that declares a face more is refused before its
// data is read.
TEST(PlyReader, CountsAreBoundedByTheFilesSize) {
  TempDir dir;
  writeText(dir.file("fits.ply"), oneBytePerFace(1000, 1000));
  writeText(dir.file("short.ply"), oneBytePerFace(1000, 1001));
  PointCloud cloud;
  std::string error;
  // Faces of no corners are accepted, and they add no triangles: the cloud has its one point and
  // an empty triangle list.
  EXPECT_TRUE(readPly(dir.file("fits.ply"), &cloud, &error)) << error;
  EXPECT_EQ(cloud.points.size(), 1u);
  EXPECT_TRUE(cloud.triangles.empty());
  EXPECT_FALSE(readPly(dir.file("short.ply"), &cloud, &error));
  // The 1003 bytes are 3 for the vertex and 1000 for the faces. 1001 faces would need 1004 with
  // the vertex, so the check must take the other elements into account and not hold the face count
  // alone against 1003.
  EXPECT_EQ(error, "\"" + dir.file("short.ply") +
                       "\": the header declares 1001 'face' elements, more than the 1003 bytes "
                       "after the header can hold");
  // Counts no file could back, in ASCII and binary.
  PlyError fault;
  // 9999999 is just below the limit of 10000000, so this count passes that check and is refused
  // for the size of the data instead.
  EXPECT_FALSE(parsePly(plyHeader(9999999) + kTwoVertices, &cloud, &fault));
  EXPECT_TRUE(fault.fault == PlyFault::kCountBeyondFile);
  // Here the data is the 3 bytes of the vertex with no byte left for a face.
  EXPECT_FALSE(parsePly(oneBytePerFace(0, 9999999), &cloud, &fault));
  EXPECT_TRUE(fault.fault == PlyFault::kCountBeyondFile);
}

// The corners of a face and the triangles in all are limited.
TEST(PlyReader, RefusesFacesPastTheLimits) {
  const std::string header =
      "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
      "property float z\nelement face 3\nproperty list uchar int vertex_indices\nend_header\n"
      "0 0 0\n1 0 0\n1 1 0\n0 1 0\n";
  PlyLimits limits;
  limits.faceCorners = 4;
  // A face of n corners gives n - 2 triangles. In the second case the first face gives 1 and the
  // quad 2, which reaches 3, so the third face is the one refused.
  limits.triangles = 3;
  struct Case {
    const char* what;
    std::string faces;
    PlyFault fault;
    const char* message;
  } cases[] = {
      {"a face of five corners", "3 0 1 2\n5 0 1 2 3 0\n3 0 1 2\n", PlyFault::kTooManyCorners,
       "face 1 (line 15): vertex_indices: more than 4 corners, the most the tools read"},
      {"a fourth triangle", "3 0 1 2\n4 0 1 2 3\n3 0 1 2\n", PlyFault::kTooManyTriangles,
       "face 2 (line 16): more than 3 triangles in all, the most the tools read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = header + c.faces;
    // The source is given the limit apart from the limits passed to readPlySource, and both must
    // agree, so it is taken from the same object.
    PlySource source(bytes, limits.inputBytes);
    PointCloud cloud;
    PlyError fault;
    EXPECT_FALSE(readPlySource(&source, limits, &cloud, &fault));
    EXPECT_TRUE(fault.fault == c.fault);
    EXPECT_EQ(plyErrorMessage("mesh.ply", fault), std::string("mesh.ply: ") + c.message);
    // Triangles from the faces before the refused one must not be left in the cloud.
    EXPECT_TRUE(cloud.triangles.empty());
  }
  // Within the limits.
  const std::string bytes = header + "3 0 1 2\n3 0 1 2\n3 0 2 3\n";
  PlySource source(bytes, limits.inputBytes);
  PointCloud cloud;
  PlyError fault;
  EXPECT_TRUE(readPlySource(&source, limits, &cloud, &fault));
  // Exactly three triangles are accepted, so the limit itself is still allowed and the refusal
  // begins with the fourth.
  EXPECT_EQ(cloud.triangles.size(), 3u);
}

}  // namespace
