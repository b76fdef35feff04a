/*
 * Turns a command line into one description of a synthetic scan, which the drawing code then uses.
 * Parsing has two stages: a loop stores option values and sets positional settings aside, then the
 * checks that compare options with one another or with the scanner settings run once everything is
 * known, so the order of options does not matter. The picture geometry is worked out after those
 * settings, and the object's middle height after the geometry. For the pinhole camera, a second
 * function builds scene and rig from the finished options, so it must run after a successful
 * parse.
 */
#include "aids/synth/synth_options.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "scan/message_text.h"
#include "toolkit/option_name.h"
#include "toolkit/option_numbers.h"

const char SYNTH_USAGE[] =
    "[--object cylinder|vase|sphere|box|chessboard] [--radius R] [--height H]\n"
    "  [--box WxDxH] [--box-centre X,Y] [--box-turn DEGREES]\n"
    "  [--frames N] [--size WxH] [--quality Q] [--subsampling 420|422|444]\n"
    "  [--seed S] [--wall D] [--stripe-width PX] [--stripe-peak P] [--rows centre|area]\n"
    "  [--camera model|pinhole] [--principal DX,DY] [--k1 K] [--k2 K]\n"
    "  [--camera-height H] [--tilt DEG] [--laser-shift D] [--laser-tilt DEG]\n"
    "  [--supersample N] [--chessboard CxR] [--square S] [--board-offset D] [--out DIR]\n"
    "  [HFOV DISTANCE LASER_OFFSET HORIZ_AVG VERT_AVG FRAME_SKIP POINT_SKIP ORIENTATION]";

namespace {

// "X,Y": two finite numbers.
bool point(const char* text, double* x, double* y) {
  // Splits at the first comma: "0.01,-0.02" gives x = 0.01 and y = -0.02. Without a comma nothing
  // is stored.
  const char* comma = std::strchr(text, ',');
  return comma != nullptr && finiteNumber(std::string(text, comma).c_str(), x) &&
         finiteNumber(comma + 1, y);
}

// The options, each of which takes a value: those every camera takes, then
// those only the pinhole camera takes. The parser knows no other names.
struct SynthOption {
  const char* name;
  bool pinholeOnly;
};
// This table decides which names are accepted and which branch reads the value. A name added here
// also needs its own test in pinholeValue or in the parser's loop, because the last branch of each
// takes whatever is left: --square in the one, --out in the other.
constexpr SynthOption kSynthOptions[] = {
    {"--object", false},
    {"--radius", false},
    {"--height", false},
    {"--box", false},
    {"--box-centre", false},
    {"--box-turn", false},
    {"--frames", false},
    {"--size", false},
    {"--quality", false},
    {"--subsampling", false},
    {"--seed", false},
    {"--wall", false},
    {"--stripe-width", false},
    {"--stripe-peak", false},
    {"--rows", false},
    {"--camera", false},
    {"--out", false},
    {"--principal", true},
    {"--k1", true},
    {"--k2", true},
    {"--camera-height", true},
    {"--tilt", true},
    {"--laser-shift", true},
    {"--laser-tilt", true},
    {"--supersample", true},
    {"--chessboard", true},
    {"--square", true},
    {"--board-offset", true},
};

// The option of that name; null for a name the parser does not know.
const SynthOption* findSynthOption(const std::string& name) {
  for (const SynthOption& option : kSynthOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// Reads the value of an option marked pinholeOnly and tells whether it is in range. A field may
// already hold the refused value when this returns false; the parser then gives up, so the options
// must not be used.
bool pinholeValue(const std::string& name, const char* value, PinholeOptions* pinhole) {
  long long number = 0;
  if (name == "--principal") {
    return point(value, &pinhole->principalX, &pinhole->principalY) &&
           std::fabs(pinhole->principalX) <= 4096 && std::fabs(pinhole->principalY) <= 4096;
  }
  if (name == "--k1") return finiteNumber(value, &pinhole->k1) && std::fabs(pinhole->k1) <= 10;
  if (name == "--k2") return finiteNumber(value, &pinhole->k2) && std::fabs(pinhole->k2) <= 10;
  if (name == "--camera-height") {
    // Remembered because the limit on the height depends on the camera distance, which is known
    // only after the loop.
    pinhole->heightGiven = true;
    return finiteNumber(value, &pinhole->cameraHeight);
  }
  if (name == "--tilt") {
    return finiteNumber(value, &pinhole->tiltDeg) && std::fabs(pinhole->tiltDeg) <= 60;
  }
  if (name == "--laser-shift") return finiteNumber(value, &pinhole->laserShift);
  if (name == "--laser-tilt") {
    return finiteNumber(value, &pinhole->laserTiltDeg) && std::fabs(pinhole->laserTiltDeg) <= 30;
  }
  if (name == "--supersample") {
    const bool good = wholeNumber(value, 1, 16, &number);
    pinhole->supersample = static_cast<int>(number);
    return good;
  }
  if (name == "--chessboard") {
    long long columns = 0, rows = 0;
    const char* x = std::strchr(value, 'x');
    // Columns come before the "x" and rows after it, so "9x6" is 9 columns by 6 rows, each from 2
    // to 64.
    const bool good = x != nullptr && wholeNumber(std::string(value, x).c_str(), 2, 64, &columns) &&
                      wholeNumber(x + 1, 2, 64, &rows);
    pinhole->boardColumns = static_cast<int>(columns);
    pinhole->boardRows = static_cast<int>(rows);
    return good;
  }
  if (name == "--board-offset") return nonNegativeNumber(value, &pinhole->boardOffset);
  // --square
  return nonNegativeNumber(value, &pinhole->square) && pinhole->square > 0;
}

}  // namespace

bool parseSynthOptions(const char* program, int argc, const char* const* argv,
                       SynthOptions* options, std::string* error) {
  Shape& shape = options->shape;
  long long frames = 200, width = 640, height = 480;
  bool heightGiven = false;
  double boxHeight = 0;
  bool pinholeOption = false;
  PinholeOptions& pinhole = options->pinhole;
  // The list keeps the shape of an argv, with the program's place first, so the first positional
  // setting stands at index 1.
  std::vector<const char*> settings = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (!isOptionName(name)) {
      settings.push_back(argv[i]);
      continue;
    }
    // The name first: an unknown option is unknown wherever it stands, the
    // last one too.
    const SynthOption* const option = findSynthOption(name);
    if (option == nullptr) {
      *error = "unknown option " + quotedText(name);
      return false;
    }
    if (i + 1 >= argc) {
      *error = "option " + name + " needs a value";
      return false;
    }

    // The next argument is taken as the value whatever it looks like: "--out --seed" names a
    // directory called --seed. The help scan skips values in the same way.
    const char* value = argv[++i];
    long long number = 0;
    bool good = true;
    if (option->pinholeOnly) {
      pinholeOption = true;
      good = pinholeValue(name, value, &pinhole);
    } else if (name == "--object") {
      // The chessboard is no ShapeKind, so it is a flag among the pinhole options and shape.kind
      // keeps its earlier value. A later --object with a shape's name clears the flag again.
      pinhole.chessboard = std::strcmp(value, "chessboard") == 0;
      good = pinhole.chessboard || parseShapeKind(value, &shape.kind);
    } else if (name == "--radius") {
      good = nonNegativeNumber(value, &shape.radius) && shape.radius > 0;
    } else if (name == "--height") {
      good = nonNegativeNumber(value, &shape.height) && shape.height > 0;
      heightGiven = true;
    } else if (name == "--box") {
      // The height waits in boxHeight until the loop is over, since --height may still follow and
      // the two must not be combined.
      good = boxSize(value, &shape.box.width, &shape.box.depth, &boxHeight);
      shape.box.sized = true;
    } else if (name == "--box-centre") {
      good = point(value, &shape.box.centreX, &shape.box.centreY);
      shape.box.placed = true;
    } else if (name == "--box-turn") {
      good = finiteNumber(value, &shape.box.turnDeg) && std::fabs(shape.box.turnDeg) <= 360;
      shape.box.turned = true;
    } else if (name == "--frames") {
      good = wholeNumber(value, 1, 100000, &frames);
    } else if (name == "--size") {
      const char* x = std::strchr(value, 'x');
      good = x != nullptr && wholeNumber(std::string(value, x).c_str(), 16, 8192, &width) &&
             wholeNumber(x + 1, 16, 8192, &height);
    } else if (name == "--quality") {
      good = wholeNumber(value, 1, 100, &number);
      options->picture.jpeg.quality = static_cast<int>(number);
    } else if (name == "--subsampling") {
      // The range alone would let 421 through; the list narrows it to the three accepted values.
      good = wholeNumber(value, 420, 444, &number) &&
             (number == 420 || number == 422 || number == 444);
      options->picture.jpeg.subsampling = static_cast<int>(number);
    } else if (name == "--seed") {
      good = wholeNumber(value, 0, LLONG_MAX, &number);
      options->picture.seed = static_cast<uint64_t>(number);
    } else if (name == "--wall") {
      good = nonNegativeNumber(value, &options->picture.wallDistance);
    } else if (name == "--stripe-width") {
      double fwhm = 0;
      // The option gives the stripe's full width at half maximum, 0.5 to 10, while the picture
      // options hold a sigma, hence the division.
      good = nonNegativeNumber(value, &fwhm) && fwhm >= 0.5 && fwhm <= 10;
      options->picture.stripeSigma = fwhm / STRIPE_FWHM_PER_SIGMA;
    } else if (name == "--stripe-peak") {
      good = nonNegativeNumber(value, &options->picture.stripePeak) &&
             options->picture.stripePeak >= 1 && options->picture.stripePeak <= 10000;
    } else if (name == "--rows") {
      const std::string how = value;
      good = how == "centre" || how == "area";
      options->picture.rowArea = how == "area";
    } else if (name == "--camera") {
      const std::string kind = value;
      good = kind == "model" || kind == "pinhole";
      options->camera = kind == "pinhole" ? CameraKind::kPinhole : CameraKind::kModel;
    } else {
      // --out
      options->outDir = value;
    }
    if (!good) {
      *error = "bad value " + quotedText(value) + " for " + name;
      return false;
    }
  }

  const bool pinholeCamera = options->camera == CameraKind::kPinhole;
  // Tested after the loop because --camera may stand behind the options that need it.
  if ((pinholeOption || pinhole.chessboard) && !pinholeCamera) {
    *error = "the pinhole camera's options and --object chessboard need --camera pinhole";
    return false;
  }
  const BoxPlacement& box = shape.box;
  // Without --object the shape is the default vase, so box options alone are refused too.
  if ((box.sized || box.placed || box.turned) && shape.kind != ShapeKind::kBox) {
    *error = "--box, --box-centre and --box-turn describe the box: give --object box";
    return false;
  }
  if (box.sized) {
    if (heightGiven) {
      *error = "--box gives the box's height: leave out --height";
      return false;
    }
    shape.height = boxHeight;
  }

  // Must come before the checks below, which measure against CAMERA_DISTANCE, POINT_SKIP and
  // FRAME_SKIP.
  if (!scannerSettings(settings, program, &options->settings, error)) return false;
  const ScanSettings& s = options->settings;
  // Dividing avoids overflowing the product it guards. With FRAME_SKIP 100000 the limit is 21474
  // frames, so the highest frame number, (frames - 1) * FRAME_SKIP, fits in an int.
  if (height < s.POINT_SKIP || frames > INT_MAX / s.FRAME_SKIP) {
    *error = "POINT_SKIP is larger than the picture or FRAME_SKIP too large for the frame numbers";
    return false;
  }
  // The laser comes in from CAMERA_DISTANCE out: the object must stay inside.
  // A box of its own size or place: its corners.
  // The board turns about the axis: its far corner.
  if (pinhole.boardOffset < 0)
    pinhole.boardOffset = (pinhole.boardColumns + 3) * pinhole.square / 4;
  // The farthest point of a board (columns + 3) squares wide, standing boardOffset from the axis.
  // For 9 columns of 0.01 the derived offset is 12 * 0.01 / 4 = 0.03 and the half width 0.06, so
  // the reach is about 0.067. A derived offset stays in the options, where pinholeScan passes it
  // on.
  const double boardReach =
      std::hypot((pinhole.boardColumns + 3) * pinhole.square / 2, pinhole.boardOffset);
  // A box that is only turned is judged by its radius, like the round shapes: a radius of 0.06
  // needs a camera distance above 0.078.
  const bool inside = pinhole.chessboard ? boardReach < 0.9 * s.CAMERA_DISTANCE
                      : box.sized || box.placed
                          ? boxReach(boxFrame(shape)) < 0.9 * s.CAMERA_DISTANCE
                          : 1.3 * shape.radius < s.CAMERA_DISTANCE;
  // Written as a negated "less than" so that a NaN is refused as well; the two pinhole limits
  // further down do the same.
  if (!inside || !(shape.height < 10 * s.CAMERA_DISTANCE)) {
    *error = "the object does not fit between the camera and the axis";
    return false;
  }
  // The casts lose nothing: the loop held width and height to 8192 and frames to 100000.
  options->geometry =
      scanGeometry(s, static_cast<int>(width), static_cast<int>(height), static_cast<int>(frames));
  // Dividing by 2.0 keeps the half row of an odd height: 481 rows have their middle at 240.5.
  // Anything that uses the shape's heights has to come after this line.
  shape.zCentre = rowHeight(options->geometry, options->geometry.height / 2.0);
  if (pinholeCamera && pinhole.heightGiven &&
      !(std::fabs(pinhole.cameraHeight) < 10 * s.CAMERA_DISTANCE)) {
    *error = "--camera-height must be within 10 camera distances of the table";
    return false;
  }
  if (pinholeCamera && !(std::fabs(pinhole.laserShift) < 0.5 * s.CAMERA_DISTANCE)) {
    *error = "--laser-shift must be less than half the camera distance";
    return false;
  }
  return true;
}

// Returns the rig's verdict; on false the scene and picture fields of *scan are already filled,
// but the scan is not usable.
bool pinholeScan(const SynthOptions& options, PinholeScan* scan, std::string* error) {
  const ScanSettings& s = options.settings;
  const PinholeOptions& pinhole = options.pinhole;
  // The scene is made first because the rig is given its top.
  scan->scene =
      makePinholeScene(options.shape, pinhole, s.LASER_OFFSET, options.picture.wallDistance);
  scan->picture = options.picture;
  scan->frames = options.geometry.frames;
  scan->supersample = pinhole.supersample;
  return makePinholeRig(pinhole, s.CAMERA_HFOV, s.CAMERA_DISTANCE, s.LASER_OFFSET,
                        options.geometry.width, options.geometry.height, scan->scene.top,
                        options.picture.stripeSigma, &scan->rig, error);
}
