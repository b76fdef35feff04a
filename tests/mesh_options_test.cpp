// Tests of the format an output file name's extension gives the mesh tool,
// through the one function that decides it, and of the command line that
// takes it (without --format) or refuses it.
#include "mesh/mesh_options.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MeshOptions, FormatOfFileName) {
  using N = NameFormat;
  using F = MeshFormat;
  struct Case {
    const char* name;
    NameFormat kind;
    MeshFormat format;  // for kFormat; PLY_BINARY, the default, otherwise
  } cases[] = {
      {"m.ply", N::kFormat, F::PLY_BINARY},
      {"M.PLY", N::kFormat, F::PLY_BINARY},
      {"m.stl", N::kFormat, F::STL},
      {"dir.x/A.Obj", N::kFormat, F::OBJ},
      {"m.txt.stl", N::kFormat, F::STL},
      {".m.obj", N::kFormat, F::OBJ},
      {"m", N::kNoExtension, F::PLY_BINARY},
      {".ply", N::kNoExtension, F::PLY_BINARY},
      {".stl", N::kNoExtension, F::PLY_BINARY},
      {"..obj", N::kNoExtension, F::PLY_BINARY},
      {"scans.d/.stl", N::kNoExtension, F::PLY_BINARY},
      {"dir.ply/m", N::kNoExtension, F::PLY_BINARY},
      {"dir.stl/", N::kNoExtension, F::PLY_BINARY},
      {"..", N::kNoExtension, F::PLY_BINARY},
      {"m.ply.txt", N::kOtherExtension, F::PLY_BINARY},
      {"m.", N::kOtherExtension, F::PLY_BINARY},
      {"m.plyx", N::kOtherExtension, F::PLY_BINARY},
      {"dir/.m.vrml", N::kOtherExtension, F::PLY_BINARY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshFormat format = MeshFormat::PLY_ASCII;
    EXPECT_TRUE(formatOfFileName(c.name, &format) == c.kind);
    EXPECT_EQ(format, c.kind == N::kFormat ? c.format : F::PLY_ASCII);
    // The command line: the name's format, the default without an
    // extension, a refusal for another one unless --format is given.
    const char* argv[] = {"quorvellintax-mesh", "-o", c.name, "--format", "obj"};
    MeshOptions options;
    std::string error;
    EXPECT_EQ(parseMeshOptions(3, argv, &options, &error), c.kind != N::kOtherExtension) << error;
    if (c.kind != N::kOtherExtension) {
      EXPECT_EQ(options.format, c.format);
    }
    MeshOptions given;
    EXPECT_TRUE(parseMeshOptions(5, argv, &given, &error)) << error;
    EXPECT_EQ(given.format, F::OBJ);
  }
}

}  // namespace
