/*
 * Turns a calibrated scanner into OpenCV YAML text and builds one again from such a file. Reading
 * goes in stages: the bytes are loaded under a size cap, parsed from memory, each required key is
 * fetched with its shape checked, then the values are range-checked and the directions scaled to
 * unit length. The writer and the reader share nothing but the key names and matrix shapes, so a
 * change to either must be made in both. The caller's scanner and notes are assigned only after
 * every check has passed.
 */
#include "camera/camera_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <opencv2/core.hpp>
#include <vector>

#include "scan/message_text.h"

namespace {

// A camera file is a few hundred bytes; anything far larger is not one, and
// is not read whole into memory.
constexpr size_t kMaxFileBytes = 1 << 20;

// A 3 x 1 matrix of doubles, a shape that readVec3 accepts on the way back.
cv::Mat column(const Vec3& v) { return (cv::Mat_<double>(3, 1) << v.x, v.y, v.z); }

// The file's bytes, at most kMaxFileBytes. Read here rather than by
// FileStorage, so that a device or an endless pipe given as the name ends
// with a message instead of a hang.
bool readBytes(const std::string& name, std::string* text, std::string* error) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) {
    *error = "cannot open camera file " + shownName(name) + ": " + std::strerror(errno);
    return false;
  }
  text->clear();
  char buffer[4096];
  size_t got;
  // fread gives 0 both at the end of the file and on an error, so the loop cannot tell them apart;
  // ferror does so afterwards, and has to be asked before fclose ends the stream.
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
    // Tested before appending, so the text never grows past the cap: a file of exactly 1048576
    // bytes still passes, one byte more is refused.
    if (text->size() + got > kMaxFileBytes) {
      std::fclose(file);
      *error = "camera file " + shownName(name) + " is larger than a camera file can be";
      return false;
    }
    text->append(buffer, got);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    *error = "cannot read camera file " + shownName(name);
    return false;
  }
  return true;
}

// A matrix of doubles of rows x cols (or cols x rows, for a vector) under
// `key`, all finite.
bool readMatrix(const cv::FileStorage& fs, const char* key, int rows, int cols,
                std::vector<double>* values) {
  cv::Mat m;
  // A missing key leaves m empty, which the next test turns into false.
  fs[key] >> m;
  if (m.empty() || m.channels() != 1) return false;
  if (!((m.rows == rows && m.cols == cols) || (m.rows == cols && m.cols == rows))) return false;
  cv::Mat d;
  m.convertTo(d, CV_64F);
  // The elements come row by row, so a 3 x 3 matrix puts row 0 in values 0 to 2 and row 1 in 3 to
  // 5; a vector gives the same list whether it was stored upright or lying.
  values->assign(d.begin<double>(), d.end<double>());
  for (double v : *values)
    if (!std::isfinite(v)) return false;
  return true;
}

bool readVec3(const cv::FileStorage& fs, const char* key, Vec3* v) {
  std::vector<double> values;
  if (!readMatrix(fs, key, 3, 1, &values)) return false;
  *v = {values[0], values[1], values[2]};
  return true;
}

bool readNumber(const cv::FileStorage& fs, const char* key, double* value) {
  const cv::FileNode node = fs[key];
  // A missing key or a string is neither real nor integer and is refused here; an integer is
  // accepted, since a whole number may be written without a decimal point.
  if (!node.isReal() && !node.isInt()) return false;
  *value = static_cast<double>(node);
  return std::isfinite(*value);
}

}  // namespace

std::string cameraFileText(const ScannerCamera& s, const CameraFileNotes& notes) {
  // With MEMORY the name only selects the YAML format; no file is created.
  cv::FileStorage fs(".yml", cv::FileStorage::WRITE | cv::FileStorage::MEMORY);
  const PinholeCamera& c = s.camera;
  fs << "image_width" << c.width;
  fs << "image_height" << c.height;
  fs << "camera_matrix" << (cv::Mat_<double>(3, 3) << c.fx, 0, c.cx, 0, c.fy, c.cy, 0, 0, 1);
  fs << "distortion_coefficients" << (cv::Mat_<double>(5, 1) << c.k1, c.k2, c.p1, c.p2, c.k3);
  fs << "axis_point" << column(s.axis.point);
  fs << "axis_direction" << column(s.axis.direction);
  fs << "laser_normal" << column(s.laser.normal);
  fs << "laser_offset" << s.laser.offset;
  fs << "unit" << s.unit;
  fs << "reprojection_rms" << notes.reprojectionRms;
  fs << "frames_used" << notes.framesUsed;
  return fs.releaseAndGetString();
}

bool readCameraFile(const std::string& name, ScannerCamera* scanner, CameraFileNotes* notes,
                    std::string* error) {
  std::string text;
  if (!readBytes(name, &text, error)) return false;
  const std::string notCamera = "camera file " + shownName(name) + " is not a camera file: ";
  // OpenCV reports malformed YAML by throwing cv::Exception; the catch below turns that into the
  // same false and message as the other failures.
  try {
    cv::FileStorage fs(text, cv::FileStorage::READ | cv::FileStorage::MEMORY);
    if (!fs.isOpened()) {
      *error = notCamera + "not OpenCV YAML";
      return false;
    }
    ScannerCamera s;
    std::vector<double> k, d;
    double width = 0, height = 0;
    if (!readNumber(fs, "image_width", &width) || !readNumber(fs, "image_height", &height)) {
      *error = notCamera + "no image_width and image_height";
      return false;
    }
    if (!readMatrix(fs, "camera_matrix", 3, 3, &k)) {
      *error = notCamera + "no 3 x 3 camera_matrix";
      return false;
    }
    if (!readMatrix(fs, "distortion_coefficients", 5, 1, &d)) {
      *error = notCamera + "no 5 distortion_coefficients (k1 k2 p1 p2 k3)";
      return false;
    }
    if (!readVec3(fs, "axis_point", &s.axis.point) ||
        !readVec3(fs, "axis_direction", &s.axis.direction)) {
      *error = notCamera + "no axis_point and axis_direction (a camera calibrated on a turntable)";
      return false;
    }
    if (!readVec3(fs, "laser_normal", &s.laser.normal) ||
        !readNumber(fs, "laser_offset", &s.laser.offset)) {
      *error = notCamera + "no laser_normal and laser_offset";
      return false;
    }
    const cv::FileNode unitNode = fs["unit"];
    // The unit is optional: without a string here the default "m" stays.
    if (unitNode.isString()) s.unit = static_cast<std::string>(unitNode);
    // The scanner's values, checked before they are used.
    if (!(width >= 1 && width <= 65535 && height >= 1 && height <= 65535) ||
        width != std::floor(width) || height != std::floor(height)) {
      *error = "camera file " + shownName(name) + " has no picture size a camera can have";
      return false;
    }
    // The range test above has to come first, as converting a double that does not fit an int is
    // undefined.
    s.camera.width = static_cast<int>(width);
    s.camera.height = static_cast<int>(height);
    s.camera.fx = k[0];
    s.camera.cx = k[2];
    s.camera.fy = k[4];
    s.camera.cy = k[5];
    if (!(s.camera.fx > 0 && s.camera.fy > 0)) {
      *error = "camera file " + shownName(name) + " has a focal length that is not above 0";
      return false;
    }
    s.camera.k1 = d[0];
    s.camera.k2 = d[1];
    s.camera.p1 = d[2];
    s.camera.p2 = d[3];
    s.camera.k3 = d[4];
    if (!(norm(s.axis.direction) > 0) || !(norm(s.laser.normal) > 0)) {
      *error = "camera file " + shownName(name) + " has an axis or laser plane of no direction";
      return false;
    }
    // A plane given with a normal of another length keeps its points.
    const double length = norm(s.laser.normal);
    s.laser.normal = unit(s.laser.normal);
    // Uses the length taken before the normal was overwritten. Normal (0, 0, 2) with offset 1 is
    // the plane z = 0.5, and becomes (0, 0, 1) with offset 0.5.
    s.laser.offset /= length;
    s.axis.direction = unit(s.axis.direction);
    CameraFileNotes n;
    double value;
    // The notes are optional: a missing or unusable value keeps its default, -1 or 0, and does not
    // fail the read.
    if (readNumber(fs, "reprojection_rms", &value)) n.reprojectionRms = value;
    // The upper bound keeps the conversion to int within range.
    if (readNumber(fs, "frames_used", &value) && value >= 0 && value <= 1e9)
      n.framesUsed = static_cast<int>(value);
    *scanner = s;
    if (notes) *notes = n;
    return true;
  } catch (const cv::Exception&) {
    *error = notCamera + "not OpenCV YAML";
    return false;
  }
}
