// quorvellintax-mesh --calibration run as a user runs it, on scans that the
// synthesiser's pinhole camera took, with the true camera file it wrote
// beside them: the mesh's vertices against the true surface (far closer than
// the program's own model gets), its height, watertight and in one piece, the
// same bytes on one CPU and on all, a table turning the other way giving the
// same object, not its mirror image; and the camera files it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "aids/synth/shapes.h"
#include "camera/camera_file.h"
#include "preview/ply/ply_reader.h"
#include "scan/frame_names.h"
#include "tests/test_support.h"

namespace {

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The synthesiser of this build, or a native build's for a cross build.
void synthesise(const std::string& dir, const std::string& options) {
  RunOptions native;
  native.native = QUORVELLINTAX_HOST_SYNTH;
  const RunResult run = runBinary(QUORVELLINTAX_SYNTH, dir, words(options + " --out ."), native);
  ASSERT_EQ(run.exitStatus, 0) << options << ": " << run.err;
}

RunResult runMesh(const std::string& dir, const std::vector<std::string>& args, int cpus = 0) {
  RunOptions options;
  options.cpus = cpus;
  return runBinary(QUORVELLINTAX_MESH_BINARY, dir, args, options);
}

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Closed and 2-manifold (every edge on two faces, once each way) and one
// piece (every vertex reached from the first through the faces).
void expectWatertightOnePiece(const PointCloud& mesh) {
  std::map<std::pair<size_t, size_t>, int> directed;
  std::vector<size_t> parent(mesh.points.size());
  std::iota(parent.begin(), parent.end(), size_t{0});
  const auto root = [&](size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  for (const auto& t : mesh.triangles) {
    for (int i = 0; i < 3; ++i) {
      ++directed[{t[i], t[(i + 1) % 3]}];
      parent[root(t[i])] = root(t[(i + 1) % 3]);
    }
  }
  size_t bad = 0;
  for (const auto& entry : directed) {
    if (entry.second != 1 || directed.count({entry.first.second, entry.first.first}) != 1) ++bad;
  }
  EXPECT_EQ(bad, 0u) << "edges not on exactly two faces, once each way";
  size_t pieces = 0;
  for (size_t i = 0; i < parent.size(); ++i) pieces += root(i) == i;
  EXPECT_EQ(pieces, 1u);
}

// How the mesh lies on the true surface of `shape`: the object frame
// upright is the shape's frame as (x, -y, shapeBottom - z), the mesh's
// lowest grid point on z = 0 standing for the shape's bottom.
struct Fit {
  double rms = 0;     // of the vertices' distances from the surface
  double height = 0;  // the mesh's highest vertex
};
Fit fitOf(const PointCloud& mesh, const Shape& shape) {
  Fit fit;
  double sum = 0;
  for (const CloudPoint& p : mesh.points) {
    const double d = surfaceDistance(shape, p.x, -p.y, shapeBottom(shape) - p.z);
    sum += d * d;
    fit.height = std::max(fit.height, static_cast<double>(p.z));
  }
  fit.rms = std::sqrt(sum / static_cast<double>(mesh.points.size()));
  return fit;
}

PointCloud readMesh(const std::string& path) {
  PointCloud mesh;
  std::string error;
  EXPECT_TRUE(readPly(path, &mesh, &error)) << error;
  return mesh;
}

const char kScan[] = "--camera pinhole --size 320x240 --frames 60 --supersample 2";

TEST(MeshCameraEndToEnd, TheMeshIsTheTrueObject) {
  struct Case {
    ShapeKind kind;
    const char* object;
  } cases[] = {{ShapeKind::kVase, "vase"}, {ShapeKind::kCylinder, "cylinder"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    TempDir dir;
    synthesise(dir.path(), std::string(kScan) + " --object " + c.object);
    const RunResult run = runMesh(dir.path(), {"--calibration", "camera.yml", "-o", "mesh.ply"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("quorvellintax-mesh: reading 60 frames\n"), std::string::npos)
        << run.err;
    const PointCloud mesh = readMesh(dir.file("mesh.ply"));
    ASSERT_GT(mesh.points.size(), 2000u);
    expectWatertightOnePiece(mesh);
    const Shape shape = makeShape(c.kind, 0);
    const Fit fit = fitOf(mesh, shape);
    std::printf("%s by the camera: RMS %.4f mm, height %.3f mm of %.3f\n", c.object, fit.rms * 1000,
                fit.height * 1000, shape.height * 1000);
    EXPECT_LT(fit.rms, 1e-4) << "RMS off the true surface";
    EXPECT_NEAR(fit.height, shape.height, 0.001 * shape.height);

    // The program's own model, on the same frames, is millimetres off.
    const RunResult model = runMesh(dir.path(), {"-o", "model.ply"});
    ASSERT_EQ(model.exitStatus, 0) << model.err;
    const Fit modelFit = fitOf(readMesh(dir.file("model.ply")), shape);
    std::printf("%s by the program's model: RMS %.4f mm\n", c.object, modelFit.rms * 1000);
    EXPECT_GT(modelFit.rms, 5 * fit.rms);

    // The same bytes on one CPU as on all of them.
    const RunResult one = runMesh(dir.path(), {"--calibration", "camera.yml", "-o", "one.ply"}, 1);
    ASSERT_EQ(one.exitStatus, 0) << one.err;
    EXPECT_EQ(readText(dir.file("one.ply")), readText(dir.file("mesh.ply")));
  }
}

// The frames of a scan renumbered backwards (frame i becomes frame -i round
// the turn), and its camera file's axis turned over: the scan of the same
// object on a table turning counter-clockwise.
void reverseTheTurn(const TempDir& from, const TempDir& to, int frames) {
  for (int f = 0; f < frames; ++f) {
    const int g = (frames - f) % frames;
    writeText(to.file(laserImageName(g)), readText(from.file(laserImageName(f))));
    writeText(to.file(colorImageName(g)), readText(from.file(colorImageName(f))));
  }
  ScannerCamera scanner;
  CameraFileNotes notes;
  std::string error;
  ASSERT_TRUE(readCameraFile(from.file("camera.yml"), &scanner, &notes, &error)) << error;
  scanner.axis.direction = -1.0 * scanner.axis.direction;
  writeText(to.file("camera.yml"), cameraFileText(scanner, notes));
}

TEST(MeshCameraEndToEnd, EitherTurnGivesTheObjectNotItsMirrorImage) {
  // The box stands off the axis and turned, so that its mirror image lies
  // elsewhere.
  TempDir clockwise, counter;
  synthesise(clockwise.path(), std::string(kScan) + " --object box");
  reverseTheTurn(clockwise, counter, 60);
  const Shape box = makeShape(ShapeKind::kBox, 0);
  for (const TempDir* dir : {&clockwise, &counter}) {
    SCOPED_TRACE(dir == &clockwise ? "clockwise" : "counter-clockwise");
    const RunResult run = runMesh(dir->path(), {"--calibration", "camera.yml", "-o", "mesh.ply"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    PointCloud mesh = readMesh(dir->file("mesh.ply"));
    expectWatertightOnePiece(mesh);
    const Fit fit = fitOf(mesh, box);
    std::printf("box, %s: RMS %.4f mm\n", dir == &clockwise ? "clockwise" : "counter-clockwise",
                fit.rms * 1000);
    EXPECT_LT(fit.rms, 2.5e-4);
    for (CloudPoint& p : mesh.points) p.x = -p.x;
    EXPECT_GT(fitOf(mesh, box).rms, 10 * fit.rms) << "the mirror image fits as well";
  }
}

TEST(MeshCameraEndToEnd, RefusesCameraFilesThatDoNotFit) {
  TempDir dir;
  synthesise(dir.path(), "--camera pinhole --size 160x120 --frames 12 --supersample 1");
  ScannerCamera scanner;
  CameraFileNotes notes;
  std::string error;
  ASSERT_TRUE(readCameraFile(dir.file("camera.yml"), &scanner, &notes, &error)) << error;
  ScannerCamera larger = scanner;
  larger.camera.width = 320;
  larger.camera.height = 240;
  writeText(dir.file("larger.yml"), cameraFileText(larger, notes));
  ScannerCamera flat = scanner;
  flat.laser.normal = scanner.axis.direction;
  writeText(dir.file("flat.yml"), cameraFileText(flat, notes));
  ScannerCamera behind = scanner;
  behind.axis.point.z = -scanner.axis.point.z;
  writeText(dir.file("behind.yml"), cameraFileText(behind, notes));
  writeText(dir.file("notes.yml"), "%YAML:1.0\n---\nunit: m\n");

  writeText(dir.file("hello.yml"), "hello\n");
  // Each refused with its reason as the last line (after the frames' progress
  // where the frames had to be read), or for a bad command line with the
  // usage after it.
  struct Case {
    std::vector<std::string> args;
    const char* message;
    int status;
  } cases[] = {
      {{"--calibration", "missing.yml"},
       "quorvellintax-mesh: cannot open camera file missing.yml: No such file or directory\n",
       1},
      {{"--calibration", "notes.yml"},
       "quorvellintax-mesh: camera file notes.yml is not a camera file: no image_width and "
       "image_height\n",
       1},
      {{"--calibration", "hello.yml"},
       "quorvellintax-mesh: camera file hello.yml is not a camera file: not OpenCV YAML\n",
       1},
      {{"--calibration", "larger.yml"},
       "quorvellintax-mesh: laser image 00000000.jpg is 160x120 pixels, but camera file "
       "larger.yml is for 320x240\n",
       1},
      {{"--calibration", "flat.yml"},
       "quorvellintax-mesh: camera file flat.yml: the laser plane lies (nearly) square to the "
       "turntable's axis, so it fixes no table frame\n",
       1},
      {{"--calibration", "behind.yml"},
       "quorvellintax-mesh: camera file behind.yml: the turntable's axis, or the laser plane "
       "where it meets it, is out of the camera's view\n",
       1},
      {{"--calibration"}, "quorvellintax-mesh: option --calibration needs a value\n", 2},
      {{"--calibration", ""}, "quorvellintax-mesh: option --calibration needs a file name\n", 2},
      {{"--calibration", "camera.yml", "--calibration", "camera.yml"},
       "quorvellintax-mesh: option --calibration given twice\n",
       2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-o", "mesh.ply"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = runMesh(dir.path(), args);
    const std::string what = c.args.size() > 1 ? c.args[1] : c.args[0];
    EXPECT_EQ(run.exitStatus, c.status) << what << ": " << run.err;
    EXPECT_EQ(run.out, "") << what;
    const std::string message = c.message;
    if (c.status == 1) {
      ASSERT_GE(run.err.size(), message.size()) << what << ": " << run.err;
      EXPECT_EQ(run.err.substr(run.err.size() - message.size()), message) << what;
      const std::string before = run.err.substr(0, run.err.size() - message.size());
      EXPECT_TRUE(before.empty() || before.back() == '\n') << what << ": " << run.err;
    } else {
      EXPECT_EQ(run.err.rfind(message, 0), 0u) << what << ": " << run.err;
      EXPECT_NE(run.err.find("\nusage: quorvellintax-mesh "), std::string::npos) << what;
    }
    EXPECT_FALSE(exists(dir.file("mesh.ply"))) << what;
  }
  // The scan itself is fine.
  const RunResult run = runMesh(dir.path(), {"--calibration", "camera.yml", "-o", "mesh.ply"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
}

}  // namespace
