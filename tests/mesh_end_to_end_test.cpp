// quorvellintax-mesh run as a user runs it, in a directory of synthesised
// frames: the mesh on standard output or in a file of the format its name
// asks for, what it says on standard error, and the refusals of scans and
// places that give no mesh: a message naming what is wrong, status 1 and no
// file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "aids/synth/render.h"
#include "preview/ply/ply_reader.h"
#include "scan/frame_names.h"
#include "tests/test_support.h"

namespace {

const std::vector<std::string> kDefaults = {"50", "0.3", "45", "2", "2", "1", "1", "0"};

RunResult runMesh(const std::string& dir, const std::vector<std::string>& args,
                  const std::string& stdoutPath = "") {
  return runBinary(QUORVELLINTAX_MESH_BINARY, dir, args, stdoutPath);
}

// A small scan of an object, 24 frames of 160 x 120.
void writeSmallScan(const TempDir& dir, ShapeKind kind, int frames = 24) {
  const ScanSettings s = settingsFrom(kDefaults);
  const ScanGeometry g = scanGeometry(s, 160, 120, frames);
  Shape shape = makeShape(kind, rowHeight(g, 60));
  ASSERT_TRUE(writeScan(dir.path(), shape, g, PictureOptions(), s.FRAME_SKIP));
}

// The lines of `text` that do not start with `prefix` (a tool's progress
// line ends in a carriage return before the next count).
std::string linesNotOf(const std::string& prefix, const std::string& text) {
  std::string others;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (!line.empty() && line.rfind(prefix, 0) != 0 && line.rfind("usage: ", 0) != 0) {
      others += line + "\n";
    }
    at = end + 1;
  }
  return others;
}

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

TEST(MeshEndToEnd, WritesTheMeshInEveryFormat) {
  TempDir dir;
  writeSmallScan(dir, ShapeKind::kCylinder);
  // Standard output: binary PLY with faces.
  const RunResult out = runMesh(dir.path(), {});
  ASSERT_EQ(out.exitStatus, 0) << out.err;
  EXPECT_EQ(out.out.rfind("ply\nformat binary_little_endian 1.0\n", 0), 0u);
  EXPECT_NE(out.out.find("\nelement face "), std::string::npos);
  EXPECT_NE(out.err.find("quorvellintax-mesh: reading 24 frames\n"), std::string::npos) << out.err;
  EXPECT_NE(out.err.find(" vertices, "), std::string::npos) << out.err;
  PointCloud cloud;
  std::string error;
  ASSERT_TRUE(parsePly(out.out, "mesh.ply", &cloud, &error)) << error;
  EXPECT_GT(cloud.points.size(), 200u);

  // The same mesh by name, settings given: PLY, STL and OBJ.
  struct Case {
    std::vector<std::string> args;
    const char* file;
    const char* start;
  } cases[] = {
      {{"-o", "m.ply"}, "m.ply", "ply\nformat binary_little_endian"},
      {{"-o", "m.txt", "--format", "ply-ascii"}, "m.txt", "ply\nformat ascii"},
      {{"--output", "m.stl"}, "m.stl", "quorvellintax-mesh"},
      {{"-o", "m.obj"}, "m.obj", "# made by quorvellintax-mesh\n# the program's cloud: x, -y, "}};
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), kDefaults.begin(), kDefaults.end());
    const RunResult run = runMesh(dir.path(), args);
    ASSERT_EQ(run.exitStatus, 0) << c.file << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.file;
    EXPECT_EQ(readText(dir.file(c.file)).rfind(c.start, 0), 0u) << c.file;
  }
  EXPECT_EQ(readText(dir.file("m.ply")), out.out);

  // The clean cloud alone: the mesh's vertices that are windows' points,
  // without those the finer grid put between them.
  const RunResult points = runMesh(dir.path(), {"--points"});
  ASSERT_EQ(points.exitStatus, 0) << points.err;
  EXPECT_EQ(points.out.find("element face"), std::string::npos);
  PointCloud clean;
  ASSERT_TRUE(parsePly(points.out, "points.ply", &clean, &error)) << error;
  EXPECT_GT(clean.points.size(), 100u);
  EXPECT_LT(clean.points.size(), cloud.points.size());
  std::set<std::tuple<double, double, double>> vertices;
  for (const CloudPoint& p : cloud.points) vertices.insert(std::make_tuple(p.x, p.y, p.z));
  for (const CloudPoint& p : clean.points) {
    EXPECT_EQ(vertices.count(std::make_tuple(p.x, p.y, p.z)), 1u)
        << p.x << " " << p.y << " " << p.z;
  }
}

// The meshing runs on worker threads (the frames, the normals); the mesh,
// the messages and the status are the same on 1, 2, 3 and all CPUs, for
// scans whose closing cuts and fills again as well as for plain ones.
TEST(MeshEndToEnd, TheSameMeshOnAnyNumberOfCpus) {
  const std::vector<std::string> singleFrames = {"50", "0.3", "45", "1", "1", "1", "1", "0"};
  struct Case {
    ShapeKind kind;
    std::vector<std::string> settings;
  } cases[] = {{ShapeKind::kCylinder, kDefaults},
               {ShapeKind::kBox, kDefaults},
               {ShapeKind::kBox, singleFrames},
               {ShapeKind::kSphere, singleFrames}};
  for (const Case& c : cases) {
    TempDir dir;
    writeSmallScan(dir, c.kind, 30);
    RunOptions all;
    const RunResult reference = runBinary(QUORVELLINTAX_MESH_BINARY, dir.path(), c.settings, all);
    ASSERT_EQ(reference.exitStatus, 0) << reference.err;
    ASSERT_NE(reference.out.find("\nelement face "), std::string::npos);
    for (int cpus : {1, 2, 3}) {
      RunOptions options;
      options.cpus = cpus;
      const RunResult run = runBinary(QUORVELLINTAX_MESH_BINARY, dir.path(), c.settings, options);
      EXPECT_EQ(run.exitStatus, reference.exitStatus) << cpus << " CPUs";
      EXPECT_EQ(run.err, reference.err) << cpus << " CPUs";
      EXPECT_TRUE(run.out == reference.out) << cpus << " CPUs: the mesh differs";
    }
  }
}

TEST(MeshEndToEnd, RefusesScansAndPlacesThatGiveNoMesh) {
  struct Case {
    const char* what;
    // Of a synthesised cylinder; 0 none; -1 24 dark frames; -2 frame 5 not a
    // JPEG; of 24 frames, frame 3's laser image -3 greyscale, -4 CMYK, -5
    // 65500 x 65500 pixels by its header.
    int frames;
    std::vector<std::string> args;
    const char* message;
    int status;
  } cases[] = {
      {"no frames",
       0,
       {"-o", "mesh.ply"},
       "quorvellintax-mesh: no frames: laser image 00000000.jpg is not in the working "
       "directory\n",
       1},
      {"two frames",
       2,
       {"-o", "mesh.ply"},
       "quorvellintax-mesh: a scan of 2 frames is too short; a mesh needs at least 3\n",
       1},
      {"two groups",
       5,
       {"-o", "mesh.ply"},
       "quorvellintax-mesh: 5 frames make 2 groups of HORIZ_AVG = 2; a mesh needs at least 3\n",
       1},
      {"all rows unlit",
       -1,
       {"-o", "mesh.ply"},
       "quorvellintax-mesh: no row of the 24 frames saw the laser\n",
       1},
      {"a frame that is no picture",
       -2,
       {"-o", "mesh.ply"},
       "quorvellintax-mesh: laser image \"00000005.jpg\": Not a JPEG file: starts with 0x6e "
       "0x6f\n",
       1},
      {"three frames, one group",
       3,
       {"-o", "mesh.ply"},
       "quorvellintax-mesh: 3 frames make 1 group of HORIZ_AVG = 2; a mesh needs at least 3\n",
       1},
      {"a window taller than the frames",
       24,
       {"-o", "mesh.ply", "50", "0.3", "45", "2", "100000", "1", "1", "0"},
       "quorvellintax-mesh: VERT_AVG = 100000 is more than the 120 examined rows of a frame\n",
       1},
      {"a window wider than the scan",
       24,
       {"-o", "mesh.ply", "50", "0.3", "45", "30", "2", "1", "1", "0"},
       "quorvellintax-mesh: HORIZ_AVG = 30 is more than the 24 frames; a mesh needs at least 3 "
       "groups of them\n",
       1},
      {"POINT_SKIP above the height",
       24,
       {"-o", "mesh.ply", "50", "0.3", "45", "2", "2", "1", "500", "0"},
       "quorvellintax-mesh: laser image \"00000000.jpg\" is 120 pixels high: POINT_SKIP = 500 "
       "leaves it no examined row\n",
       1},
      {"a greyscale laser image",
       -3,
       {"-o", "mesh.ply"},
       "quorvellintax-mesh: laser image \"00000003.jpg\" has 1 component (greyscale), needs 3 "
       "(colour)\n",
       1},
      {"a CMYK laser image",
       -4,
       {"-o", "mesh.ply"},
       "quorvellintax-mesh: laser image \"00000003.jpg\" has 4 components (CMYK), needs 3 "
       "(colour)\n",
       1},
      {"a laser image above the size limit",
       -5,
       {"-o", "mesh.ply"},
       "quorvellintax-mesh: laser image \"00000003.jpg\": 65500 x 65500 pixels is more than the "
       "100000000 a frame may have\n",
       1},
      {"no such directory",
       24,
       {"-o", "missing/mesh.ply"},
       "quorvellintax-mesh: missing/mesh.ply: cannot write a file there: No such file or "
       "directory\n",
       1},
      {"bad setting",
       24,
       {"-o", "mesh.ply", "50", "0.3", "45", "0", "2", "1", "1", "0"},
       "quorvellintax-mesh: HORIZ_AVG must be at least 1, but argument 4 is \"0\"\n",
       2},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.frames > 0) writeSmallScan(dir, ShapeKind::kCylinder, c.frames);
    if (c.frames == -2) {
      writeSmallScan(dir, ShapeKind::kCylinder);
      writeText(dir.file(laserImageName(5)), "not a JPEG file\n");
    }
    if (c.frames <= -3) {
      writeSmallScan(dir, ShapeKind::kCylinder);
      const int components = c.frames == -3 ? 1 : c.frames == -4 ? 4 : 3;
      const std::vector<unsigned char> grey(160 * 120 * static_cast<size_t>(components), 200);
      writeFrame(dir.file(laserImageName(3)), 160, 120, grey, components);
      if (c.frames == -5) patchFrameHeader(dir.file(laserImageName(3)), -1, 65500, 65500);
    }
    for (int f = 0; c.frames == -1 && f < 24; ++f) {
      // A dim scene without the laser: every row's brightest
      // pixel is background.
      const std::vector<unsigned char> dark = solidRaster(160, 120, 12, 10, 9);
      writeFrame(dir.file(laserImageName(f)), 160, 120, dark);
      writeFrame(dir.file(colorImageName(f)), 160, 120, dark);
    }
    const RunResult run = runMesh(dir.path(), c.args);
    EXPECT_EQ(run.exitStatus, c.status) << c.what << ": " << run.err;
    // The message is a whole line, and every line is the tool's.
    const size_t at = run.err.find(c.message);
    EXPECT_NE(at, std::string::npos) << c.what << ": " << run.err;
    EXPECT_TRUE(at == 0 || (at != std::string::npos && run.err[at - 1] == '\n')) << run.err;
    EXPECT_EQ(linesNotOf("quorvellintax-mesh: ", run.err), "") << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_FALSE(exists(dir.file("mesh.ply"))) << c.what;
    // Nothing half-written left beside it either.
    EXPECT_EQ(system(("test -z \"$(ls -A " + dir.path() + " | grep mesh)\"").c_str()), 0) << c.what;
  }
}

// A color image missing, garbled or of another size gives its frame's
// points colour 0 and one line naming it, and the mesh is made; every line
// on standard error is the tool's.
TEST(MeshEndToEnd, ColourImagesMissingOrGarbledAreNamedOnce) {
  TempDir dir;
  writeSmallScan(dir, ShapeKind::kCylinder);
  ASSERT_EQ(std::remove(dir.file(colorImageName(2)).c_str()), 0);
  writeText(dir.file(colorImageName(4)), "not a JPEG file\n");
  writeFrame(dir.file(colorImageName(6)), 80, 60, solidRaster(80, 60, 90, 90, 90));
  const RunResult run = runMesh(dir.path(), {"-o", "mesh.ply"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const char* lines[] = {
      "quorvellintax-mesh: color image \"a00000002.jpg\" cannot be opened: No such file or "
      "directory; the frame's points get colour 0\n",
      "quorvellintax-mesh: color image \"a00000004.jpg\": Not a JPEG file: starts with 0x6e "
      "0x6f; the frame's points get colour 0\n",
      "quorvellintax-mesh: color image a00000006.jpg (80 x 60) is smaller than laser image "
      "00000006.jpg (160 x 120); points outside it get colour 0\n",
  };
  for (const char* line : lines) {
    const size_t at = run.err.find(line);
    EXPECT_NE(at, std::string::npos) << line << run.err;
    EXPECT_EQ(run.err.find(line, at + 1), std::string::npos) << line;
  }
  EXPECT_EQ(run.err.find("readJPEG"), std::string::npos) << run.err;
  EXPECT_EQ(linesNotOf("quorvellintax-mesh: ", run.err), "") << run.err;
  EXPECT_TRUE(exists(dir.file("mesh.ply")));
}

}  // namespace
