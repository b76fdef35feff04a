// The mesh tool's command line and files: options and settings, formats by
// name and by extension, and a small mesh in each format read back byte by
// byte.
#include "mesh/mesh_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mesh/mesh_options.h"
#include "preview/ply/ply_reader.h"
#include "tests/test_support.h"

namespace {

// A tetrahedron, outward.
TriangleMesh tetrahedron() {
  TriangleMesh mesh;
  const double p[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    MeshVertex v;
    v.x = p[i][0];
    v.y = p[i][1];
    v.z = p[i][2];
    // Every vertex gets this same normal, which fits none of the faces, so a facet normal copied
    // from a vertex would fail the STL test.
    v.nx = 1;
    // Red tells the vertices apart, 0, 10, 20 or 30, so a test can see which one it read back.
    v.red = static_cast<unsigned char>(10 * i);
    v.green = 200;
    v.blue = 255;
    mesh.vertices.push_back(v);
  }
  // Corner order sets the outward side: for 0, 2, 1 the edges (0,1,0) x (1,0,0) give (0,0,-1),
  // away from vertex 3. Tests also need 1, 2, 3 to stay last.
  mesh.faces = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  return mesh;
}

// Writes the mesh to a temporary file and reads it all back. The checks are EXPECT because ASSERT
// macros need a function returning void.
std::string written(const TriangleMesh& mesh, MeshFormat format, bool points) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  EXPECT_TRUE(writeMesh(mesh, format, points, file));
  // The position after writing is the file's length, so it has to be taken before the rewind.
  std::string bytes(static_cast<size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  EXPECT_EQ(std::fread(&bytes[0], 1, bytes.size(), file), bytes.size());
  std::fclose(file);
  return bytes;
}

// Each row is parsed with the program's name put in front, as main would get it. Without --format
// the extension decides, as model.STL and a.obj show; a name with none, such as scans.d/.mesh,
// whose dots are in the directory and at the name's start, gives binary PLY. An explicit --format
// wins over an unknown extension.
TEST(MeshOptions, CommandLines) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    std::string output;
    MeshFormat format;
    bool points;
    const char* error;  // when not ok
  } cases[] = {
      {{}, true, "", MeshFormat::PLY_BINARY, false, ""},
      {{"-o", "model.STL"}, true, "model.STL", MeshFormat::STL, false, ""},
      {{"--output", "a.obj"}, true, "a.obj", MeshFormat::OBJ, false, ""},
      {{"-o", "a.obj", "--format", "ply-ascii"}, true, "a.obj", MeshFormat::PLY_ASCII, false, ""},
      {{"-o", "model"}, true, "model", MeshFormat::PLY_BINARY, false, ""},
      {{"-o", "scans.d/.mesh"}, true, "scans.d/.mesh", MeshFormat::PLY_BINARY, false, ""},
      {{"-o", "m.xyz", "--format", "obj"}, true, "m.xyz", MeshFormat::OBJ, false, ""},
      {{"-o", "m.xyz"},
       false,
       "",
       MeshFormat::PLY_BINARY,
       false,
       "output \"m.xyz\": the mesh tool writes .ply, .stl or .obj; give --format to write "
       "another name"},
      {{"--points", "--format", "ply-ascii"}, true, "", MeshFormat::PLY_ASCII, true, ""},
      {{"--points", "-o", "a.stl"}, false, "", MeshFormat::STL, true, "--points writes PLY only"},
      {{"--format", "vrml"},
       false,
       "",
       MeshFormat::PLY_BINARY,
       false,
       "unknown format \"vrml\" (ply, ply-ascii, stl or obj)"},
      {{"--format"}, false, "", MeshFormat::PLY_BINARY, false, "option --format needs a value"},
      {{"-o", ""}, false, "", MeshFormat::PLY_BINARY, false, "option -o needs a file name"},
      {{"--smooth"}, false, "", MeshFormat::PLY_BINARY, false, "unknown option \"--smooth\""},
      {{"50", "0.3", "45"},
       false,
       "",
       MeshFormat::PLY_BINARY,
       false,
       "give all eight settings or none, not 3"},
      {{"50", "0.3", "45", "2", "0", "1", "1", "0"},
       false,
       "",
       MeshFormat::PLY_BINARY,
       false,
       "VERT_AVG must be at least 1, but argument 5 is \"0\""},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"quorvellintax-mesh"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    MeshOptions options;
    std::string error;
    const bool ok = parseMeshOptions(static_cast<int>(argv.size()), argv.data(), &options, &error);
    std::string line;
    for (const char* a : c.args) line += std::string(a) + " ";
    ASSERT_EQ(ok, c.ok) << line << error;
    // A refused row is checked for its message alone; its output, format and points columns are
    // not compared.
    if (!ok) {
      EXPECT_EQ(error, c.error) << line;
      continue;
    }
    EXPECT_EQ(options.output, c.output) << line;
    EXPECT_EQ(options.format, c.format) << line;
    EXPECT_EQ(options.pointsOnly, c.points) << line;
  }
  // Eight settings are the program's: negative numbers are settings, not
  // options, and refused as settings no scanner has.
  const char* argv[] = {"quorvellintax-mesh", "60", "0.5", "30", "1", "3", "2", "2", "90"};
  MeshOptions options;
  std::string error;
  ASSERT_TRUE(parseMeshOptions(9, argv, &options, &error)) << error;
  // 0.5 and 60 are exact in float, so plain equality holds. The vertical field of view expected is
  // the first argument's 60, here where the eighth is 90.
  EXPECT_EQ(options.settings.CAMERA_DISTANCE, 0.5f);
  EXPECT_EQ(options.settings.VERT_AVG, 3);
  EXPECT_EQ(options.settings.CAMERA_VFOV, 60.0f);
  // The message speaks of argument 1, so -60 must be read as HFOV and fail its range, not be taken
  // for an unknown option.
  argv[1] = "-60";
  EXPECT_FALSE(parseMeshOptions(9, argv, &options, &error));
  EXPECT_EQ(error,
            "HFOV must be a field of view strictly between 0 and 180 degrees, but argument 1 is "
            "\"-60\"");
}

TEST(MeshFiles, BinaryAndAsciiPlyHoldTheVerticesAndFaces) {
  const TriangleMesh mesh = tetrahedron();
  for (MeshFormat format : {MeshFormat::PLY_BINARY, MeshFormat::PLY_ASCII}) {
    for (bool points : {false, true}) {
      const std::string bytes = written(mesh, format, points);
      PointCloud cloud;
      std::string error;
      ASSERT_TRUE(parsePly(bytes, "mesh.ply", &cloud, &error)) << error;
      ASSERT_EQ(cloud.points.size(), 4u);
      EXPECT_EQ(cloud.points[3].z, 1);
      EXPECT_EQ(cloud.points[2].red, 20);
      EXPECT_EQ(cloud.points[2].blue, 255);
      // The header may name the four faces only when points is false; the newline keeps a count
      // such as 40 from matching.
      EXPECT_EQ(bytes.find("element face 4\n") != std::string::npos, !points);
    }
  }
  // The binary faces: a count byte and three little-endian ints each, last.
  const std::string bytes = written(mesh, MeshFormat::PLY_BINARY, false);
  // Four faces of 1 + 3 x 4 = 13 bytes make 52; the check also keeps the subtraction below from
  // wrapping round.
  ASSERT_GE(bytes.size(), 4u * 13);
  const std::string last = bytes.substr(bytes.size() - 13);
  // The length is given because the text holds zero bytes, the first of which would end a plain C
  // string.
  EXPECT_EQ(last, std::string("\x03\x01\0\0\0\x02\0\0\0\x03\0\0\0", 13));
  EXPECT_NE(written(mesh, MeshFormat::PLY_ASCII, false).find("\n3 1 2 3\n"), std::string::npos);
}

TEST(MeshFiles, CleanCloudIsTheWindowsPointsAlone) {
  // A vertex the finer grid placed between the windows' points is in the
  // mesh, not in the clean cloud.
  TriangleMesh mesh = tetrahedron();
  // Dropping a vertex from the middle makes the points-only file close the gap: 3 points, the
  // second red 20 instead of 10.
  mesh.vertices[1].windowPoint = false;
  for (MeshFormat format : {MeshFormat::PLY_BINARY, MeshFormat::PLY_ASCII}) {
    struct Case {
      bool points;
      size_t vertices;
    } cases[] = {{false, 4}, {true, 3}};
    for (const Case& c : cases) {
      PointCloud cloud;
      std::string error;
      ASSERT_TRUE(parsePly(written(mesh, format, c.points), "mesh.ply", &cloud, &error)) << error;
      ASSERT_EQ(cloud.points.size(), c.vertices);
      EXPECT_EQ(cloud.points[1].red, c.points ? 20 : 10);  // vertex 2 after vertex 0, or 1
    }
  }
}

TEST(MeshFiles, StlAndObj) {
  const TriangleMesh mesh = tetrahedron();
  const std::string stl = written(mesh, MeshFormat::STL, false);
  // Binary STL is an 80-byte header, a 4-byte count and 50 bytes per facet: 284 bytes here.
  ASSERT_EQ(stl.size(), 84u + 50u * 4u);
  uint32_t count;
  std::memcpy(&count, stl.data() + 80, 4);
  EXPECT_EQ(count, 4u);
  // The first facet's normal: face 0 2 1 lies in z = 0 and faces down.
  float normal[3];
  std::memcpy(normal, stl.data() + 84, sizeof(normal));
  EXPECT_EQ(normal[0], 0);
  EXPECT_EQ(normal[1], 0);
  EXPECT_EQ(normal[2], -1);

  const std::string obj = written(mesh, MeshFormat::OBJ, false);
  // Vertex 2, its colours as parts of 255: 20 / 255 = 0.0784 and 200 / 255 = 0.7843.
  EXPECT_NE(obj.find("\nv 0 1 0 0.0784 0.7843 1.0000\n"), std::string::npos) << obj;
  EXPECT_NE(obj.find("\nvn 1.000000 0.000000 0.000000\n"), std::string::npos);
  // OBJ counts from 1, so face 1, 2, 3 becomes 2, 3, 4; each corner names the normal with its
  // vertex's number.
  EXPECT_NE(obj.find("\nf 2//2 3//3 4//4\n"), std::string::npos);
  EXPECT_FALSE(writeMesh(mesh, MeshFormat::STL, true, stdout));  // no points-only STL
}

}  // namespace
