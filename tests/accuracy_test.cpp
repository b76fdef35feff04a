#include "aids/synth/accuracy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "aids/synth/render.h"
#include "preview/ply/ply_reader.h"
#include "tests/test_support.h"

namespace {

const std::vector<std::string> kDefaults = {"50", "0.3", "45", "2", "2", "1", "1", "0"};

struct Setting {
  const char* name;
  std::vector<std::string> args;  // empty: the program's defaults, no arguments
};

const Setting kSettingCases[] = {
    {"defaults", {}},
    {"turned camera, 1x1, FRAME_SKIP 3, POINT_SKIP 2",
     {"50", "0.3", "45", "1", "1", "3", "2", "90"}},
    {"3x3, another scanner", {"60", "0.25", "30", "3", "3", "1", "1", "0"}},
};

const ShapeKind kShapeCases[] = {ShapeKind::kCylinder, ShapeKind::kVase, ShapeKind::kSphere,
                                 ShapeKind::kBox};

class Accuracy : public testing::TestWithParam<std::tuple<ShapeKind, int>> {};

}  // namespace

// Synthesises the object, lets the real program reconstruct it and checks
// every point whose window lies on the object against its bound (see
// aids/synth/accuracy.h for the bound's derivation). Small pictures and few
// frames keep it quick: the bound scales with the pixel and frame spacing.
TEST_P(Accuracy, EveryPointWithinItsBoundOfTheSurface) {
  const ShapeKind kind = std::get<0>(GetParam());
  const Setting& setting = kSettingCases[std::get<1>(GetParam())];
  const ScanSettings s = settingsFrom(setting.args.empty() ? kDefaults : setting.args);
  const ScanGeometry g = scanGeometry(s, 200, 150, 60);
  Shape shape = makeShape(kind, rowHeight(g, g.height / 2.0));
  // The smaller scanner of the third setting sees less: a smaller object.
  if (s.CAMERA_DISTANCE < 0.3f) {
    shape.radius = 0.045;
    shape.height = 0.12;
  }

  TempDir dir;
  ASSERT_TRUE(writeScan(dir.path(), shape, g, PictureOptions(), s.FRAME_SKIP));
  const RunResult run = runProgram(dir.path(), setting.args);
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  PointCloud read;
  std::string error;
  ASSERT_TRUE(parsePly(run.out, "stdout", &read, &error)) << error;
  const std::vector<CloudPoint>& cloud = read.points;
  AccuracyFigures f;
  ASSERT_TRUE(measureAccuracy({shape, g, 0, dir.path(), s.FRAME_SKIP, s.HORIZ_AVG, s.VERT_AVG},
                              cloud, &f, &error))
      << error;
  std::printf(
      "%-8s %-46s points %5zu checked %5zu  rms %.2e max %.2e  rms %.3f max %.3f px"
      "  max/bound %.2f  scene colour of %zu: rms %.1f max %.1f\n",
      shapeName(kind), setting.name, f.vertices, f.checked, f.rmsDistance, f.maxDistance,
      f.rmsPixels, f.maxPixels, f.worstShare, f.sceneChecked, f.rmsColour, f.maxColour);
  EXPECT_EQ(f.overBound, 0u);
  EXPECT_EQ(f.colourOverBound, 0u);
  // Most of the picture shows the object: a check of a few points proves nothing.
  EXPECT_GT(f.checked, f.vertices / 3);
}

// The check itself must see the faults it is there for: a cloud turned the
// wrong way round, and colours from the wrong channels.
TEST(AccuracyCheck, CatchesMirroredCloudAndSwappedChannels) {
  const ScanGeometry g = scanGeometry(settingsFrom(kDefaults), 120, 90, 24);
  const Shape box = makeShape(ShapeKind::kBox, rowHeight(g, g.height / 2.0));
  TempDir dir;
  ASSERT_TRUE(writeScan(dir.path(), box, g, PictureOptions(), 1));
  const RunResult run = runProgram(dir.path(), {});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  PointCloud read;
  std::string error;
  ASSERT_TRUE(parsePly(run.out, "stdout", &read, &error)) << error;
  const std::vector<CloudPoint>& cloud = read.points;

  const ScanRecord scan = {box, g, 0, dir.path(), 1, 2, 2};
  AccuracyFigures good, mirrored, swapped;
  ASSERT_TRUE(measureAccuracy(scan, cloud, &good, &error)) << error;
  std::vector<CloudPoint> wrong = cloud;
  for (CloudPoint& p : wrong) p.x = -p.x;
  ASSERT_TRUE(measureAccuracy(scan, wrong, &mirrored, &error)) << error;
  wrong = cloud;
  for (CloudPoint& p : wrong) std::swap(p.red, p.blue);
  ASSERT_TRUE(measureAccuracy(scan, wrong, &swapped, &error)) << error;

  EXPECT_EQ(good.overBound, 0u);
  EXPECT_EQ(good.colourOverBound, 0u);
  EXPECT_GT(mirrored.overBound, mirrored.checked / 2);
  EXPECT_EQ(swapped.overBound, 0u);
  EXPECT_GT(swapped.colourOverBound, swapped.checked / 2);

  // A cloud of another size is refused, not measured.
  wrong = cloud;
  wrong.pop_back();
  EXPECT_FALSE(measureAccuracy(scan, wrong, &good, &error));
}

INSTANTIATE_TEST_SUITE_P(ObjectsAndSettings, Accuracy,
                         testing::Combine(testing::ValuesIn(kShapeCases), testing::Values(0, 1, 2)),
                         [](const testing::TestParamInfo<Accuracy::ParamType>& info) {
                           return std::string(shapeName(std::get<0>(info.param))) + "_setting" +
                                  std::to_string(std::get<1>(info.param));
                         });
