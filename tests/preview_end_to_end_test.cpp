// End-to-end tests of quorvellintax-preview: the real binary on PLY files in
// a temporary directory, its PNG read back with libpng, its messages and
// exit status on bad input and bad arguments.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// Runs the preview program as a separate process and judges it from outside, by exit status,
// output text and the files left in a fresh temporary directory. A test writes its input there,
// calls runBinary with file names relative to that directory, then decodes the picture through
// readPng and counts exact colours with countColour. Status 0 goes with a picture, 1 with input or
// output that fails, 2 with arguments that are refused. Messages are compared as text, so
// rewording one in the program means changing it here too.
struct Picture {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

// Uses libpng's simplified API in its fixed order: version set, header read, format chosen, buffer
// sized, pixels read. Failure at either read returns with ok false and a size of 0 x 0, so
// countColour on such a picture finds nothing.
Picture readPng(const std::string& path) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  // Must come before PNG_IMAGE_SIZE, which computes the buffer from the chosen format. With RGB
  // that is three bytes a pixel, the layout countColour indexes.
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without padding, so pixel (x, y) starts at byte (y * width
  // + x) * 3.
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return picture;
  }
  picture.ok = true;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  return picture;
}

// Pixels of exactly this colour in columns from .. to - 1.
int countColour(const Picture& picture, int from, int to, int red, int green, int blue) {
  // The caller keeps from and to within 0 .. width; a column past the width would read from the
  // next row, or past the buffer on the last one.
  int count = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = from; x < to; ++x) {
      const unsigned char* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
      // The comparison adds 0 or 1. It is exact, so a blended or shaded pixel does not count.
      count += p[0] == red && p[1] == green && p[2] == blue;
    }
  }
  return count;
}

// A cloud as the program writes it: a red, a green and a blue point on a
// tilted line, so that no two land on one pixel in any view.
const std::string kCloud = plyHeader(3) +
                           "0.010000 0.020000 0.000000 0.010000 0.020000 0.000000 230 20 20\n"
                           "0.030000 0.050000 0.040000 0.030000 0.050000 0.000000 20 230 20\n"
                           "0.060000 0.070000 0.090000 0.060000 0.070000 0.000000 20 20 230\n";

TEST(PreviewTool, DrawsEveryPointInEveryViewInItsColour) {
  TempDir dir;
  writeText(dir.file("scan.ply"), kCloud);
  const RunResult run = runBinary(previewBinary(), dir.path(),
                                  {"--size", "120", "--point-size", "3", "scan.ply", "scan.png"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  const Picture picture = readPng(dir.file("scan.png"));
  ASSERT_TRUE(picture.ok);
  // Three square panels side by side: 3 * 120 columns by 120 rows. Panel 1, for example, covers
  // columns 120 to 239.
  EXPECT_EQ(picture.width, 360);
  EXPECT_EQ(picture.height, 120);
  for (int panel = 0; panel < 3; ++panel) {
    SCOPED_TRACE(panel);
    // A 3 x 3 splat of each colour, whole: the points are apart.
    EXPECT_EQ(countColour(picture, panel * 120, panel * 120 + 120, 230, 20, 20), 9);
    EXPECT_EQ(countColour(picture, panel * 120, panel * 120 + 120, 20, 230, 20), 9);
    EXPECT_EQ(countColour(picture, panel * 120, panel * 120 + 120, 20, 20, 230), 9);
  }
  // The whole listing is compared, so a leftover temporary file fails the test as well.
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"scan.ply", "scan.png"}));
}

TEST(PreviewTool, DefaultPictureSizeAndReplacingAnOldPicture) {
  TempDir dir;
  writeText(dir.file("scan.ply"), kCloud);
  // These bytes are not a PNG, so readPng can succeed below only if the content was really
  // replaced.
  writeText(dir.file("scan.png"), "an old picture");
  const RunResult run = runBinary(previewBinary(), dir.path(), {"scan.ply", "scan.png"});
  EXPECT_EQ(run.exitStatus, 0);
  const Picture picture = readPng(dir.file("scan.png"));
  ASSERT_TRUE(picture.ok);
  EXPECT_EQ(picture.width, 1200);
  EXPECT_EQ(picture.height, 400);
}

TEST(PreviewTool, BadCloudLeavesNoPicture) {
  // An empty ply stands for a missing file, so a file that exists but is empty cannot be a case
  // here; empty input is tested through standard input instead.
  struct Case {
    const char* fault;
    std::string ply;      // the input's content, or none for a missing file
    const char* message;  // after "quorvellintax-preview: \"scan.ply\": "
  };
  const Case cases[] = {
      {"missing file", "", "No such file or directory"},
      {"not a PLY", "P6\n2 2\n255\n", "not a PLY file (its first line is not \"ply\")"},
      {"header claims more vertices", plyHeader(5) + kCloud.substr(plyHeader(3).size()),
       "the data ends early: the header declares 5 vertices, the file ends after 3"},
      {"header claims fewer vertices", plyHeader(2) + kCloud.substr(plyHeader(3).size()),
       "the data goes on after the 2 vertices the header declares"},
      {"truncated line", kCloud.substr(0, kCloud.size() - 8),
       "vertex 2 (line 17): 7 values, fewer than the header declares"},
      {"NaN coordinate", plyHeader(1) + "0.1 nan 0.2 0 0 0 1 2 3\n",
       "vertex 0 (line 15): y is not a finite number"},
      {"zero vertices", plyHeader(0), "the cloud has no vertices"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    TempDir dir;
    if (!c.ply.empty()) writeText(dir.file("scan.ply"), c.ply);
    const RunResult run = runBinary(previewBinary(), dir.path(), {"scan.ply", "scan.png"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("quorvellintax-preview: \"scan.ply\": ") + c.message + "\n");
    EXPECT_EQ(filesIn(dir.path()),
              c.ply.empty() ? std::vector<std::string>{} : std::vector<std::string>{"scan.ply"});
  }
}

TEST(PreviewTool, UnwritablePictureLeavesNothing) {
  TempDir dir;
  writeText(dir.file("scan.ply"), kCloud);
  // The directory "none" is never created, so the output cannot be opened there.
  const RunResult run = runBinary(previewBinary(), dir.path(), {"scan.ply", "none/scan.png"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err,
            "quorvellintax-preview: none/scan.png: cannot write a file there: "
            "No such file or directory\n");
  // A directory in the picture's place: refused before anything is written.
  std::filesystem::create_directory(dir.file("taken.png"));
  const RunResult taken = runBinary(previewBinary(), dir.path(), {"scan.ply", "taken.png"});
  EXPECT_EQ(taken.exitStatus, 1);
  EXPECT_EQ(taken.err,
            "quorvellintax-preview: taken.png: cannot write a file there: Is a directory\n");
  // The directory standing in the picture's place must survive the refusal, and the failed first
  // run must have left neither a file nor "none".
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"scan.ply", "taken.png"}));
}

TEST(PreviewTool, EmptyStandardInputIsNotACloud) {
  TempDir dir;
  const RunResult run = runBinary(previewBinary(), dir.path(), {"-", "scan.png"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "quorvellintax-preview: standard input: empty file, not a PLY file\n");
  EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST(PreviewTool, BadArgumentsGiveUsage) {
  // Sizes out of range, a number with trailing letters, an option without its value, an unknown
  // option and wrong numbers of file names. 2049 is one past the 2048 that the memory test below
  // gets accepted.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"scan.ply"},
      {"scan.ply", "scan.png", "more.png"},
      {"--size", "63", "scan.ply", "scan.png"},
      {"--size", "2049", "scan.ply", "scan.png"},
      {"--size", "12x", "scan.ply", "scan.png"},
      {"--point-size", "0", "scan.ply", "scan.png"},
      {"scan.ply", "scan.png", "--point-size"},
      {"--zup", "scan.ply", "scan.png"},
  };
  // One directory serves the whole loop because no case may write to it; the listing is checked
  // after each run.
  TempDir dir;
  writeText(dir.file("scan.ply"), kCloud);
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.empty() ? "no arguments" : args[0] + " ...");
    const RunResult run = runBinary(previewBinary(), dir.path(), args);
    EXPECT_EQ(run.exitStatus, 2);
    // rfind from position 0 can match only at the start, so this is a prefix test. The usage text
    // must then begin on a line of its own after the message.
    EXPECT_EQ(run.err.rfind("quorvellintax-preview: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("\nusage: quorvellintax-preview "), std::string::npos) << run.err;
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"scan.ply"});
  }
}

// A mesh of many copies of one large face is drawn within the budget, the
// faces past it as their corners and told of; an input without end and a
// picture too large for the memory the tool may have are refused with no
// picture left.
TEST(PreviewTool, WorkAndMemoryAreBounded) {
  TempDir dir;
  // The triangle lies in the plane y = 0, so it is face-on in the front view and edge-on in the
  // other two. Repeating it 10000 times multiplies the fill work while the file stays small.
  std::string mesh =
      "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
      "property float z\nelement face 10000\nproperty list uchar int vertex_indices\n"
      "end_header\n0 0 0\n1 0 0\n0 0 1\n";
  for (int i = 0; i < 10000; ++i) mesh += "3 0 1 2\n";
  writeText(dir.file("copies.ply"), mesh);
  const RunResult drawn = runBinary(previewBinary(), dir.path(), {"copies.ply", "copies.png"});
  EXPECT_EQ(drawn.exitStatus, 0);
  EXPECT_EQ(drawn.err.rfind("quorvellintax-preview: \"copies.ply\": ", 0), 0u) << drawn.err;
  EXPECT_NE(drawn.err.find(" of the 10000 faces drawn as their corners in the front, side and "
                           "top views: "),
            std::string::npos)
      << drawn.err;
  // One newline in total: the faces past the budget are reported in a single line, not one per
  // face or per view.
  EXPECT_EQ(std::count(drawn.err.begin(), drawn.err.end(), '\n'), 1);
  EXPECT_TRUE(readPng(dir.file("copies.png")).ok);

  // /dev/zero never ends and never yields a newline, so the program has to give up within the
  // first line rather than read on to its end.
  const RunResult zeros = runBinary(previewBinary(), dir.path(), {"/dev/zero", "zeros.png"});
  EXPECT_EQ(zeros.exitStatus, 1);
  EXPECT_EQ(zeros.err,
            "quorvellintax-preview: \"/dev/zero\": not a PLY file (its first line is not "
            "\"ply\")\n");

  // A non-empty string means the memory limit cannot be tested here; that part is then skipped and
  // scan.ply is not written.
  const std::string untestable = limitsUntestable();
  if (untestable.empty()) {
    writeText(dir.file("scan.ply"), kCloud);
    RunOptions small;
    // 64 MiB of address space. The picture is 6144 x 2048 pixels, 36 MiB at three bytes each,
    // before anything else the process needs.
    small.addressSpace = size_t{64} << 20;
    const RunResult run =
        runBinary(previewBinary(), dir.path(), {"--size", "2048", "scan.ply", "big.png"}, small);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err,
              "quorvellintax-preview: not enough memory for the picture of \"scan.ply\"\n");
  }
  // Neither zeros.png nor big.png may appear; scan.ply is expected only if the memory part ran.
  EXPECT_EQ(filesIn(dir.path()),
            untestable.empty() ? (std::vector<std::string>{"copies.ply", "copies.png", "scan.ply"})
                               : (std::vector<std::string>{"copies.ply", "copies.png"}));
}

}  // namespace
