// quorvellintax-mesh run as a user runs it, in a directory of synthesised
// frames: the mesh on standard output or in a file of the format its name
// asks for, what it says on standard error, and the refusals of scans and
// places that give no mesh: a message naming what is wrong, status 1 and no
// file.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
    int frames;  // of a synthesised cylinder; 0 none; -1 24 dark frames; -2 frame 5 not a JPEG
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
       "quorvellintax-mesh: readJPEG: 00000005.jpg: Not a JPEG file: starts with 0x6e 0x6f\n",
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
    for (int f = 0; c.frames == -1 && f < 24; ++f) {
      // A dim scene without the laser: every row's brightest
      // pixel is background.
      const std::vector<unsigned char> dark = solidRaster(160, 120, 12, 10, 9);
      writeFrame(dir.file(laserImageName(f)), 160, 120, dark);
      writeFrame(dir.file(colorImageName(f)), 160, 120, dark);
    }
    const RunResult run = runMesh(dir.path(), c.args);
    EXPECT_EQ(run.exitStatus, c.status) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_FALSE(exists(dir.file("mesh.ply"))) << c.what;
    // Nothing half-written left beside it either.
    EXPECT_EQ(system(("test -z \"$(ls -A " + dir.path() + " | grep mesh)\"").c_str()), 0) << c.what;
  }
}

}  // namespace
