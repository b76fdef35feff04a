#include "tools/calibrate/scan_columns.h"

#include <climits>
#include <cstdio>

#include "image/jpeg.h"
#include "profile/laser_column.h"
#include "profile/laser_profile.h"
#include "profile/stripe.h"
#include "scan/frame_names.h"
#include "scan/message_text.h"

namespace {

// The laser image's examined rows into their columns and stripes, as the
// program finds them (laserColumn on the decoder's four-byte rows, then
// findStripe at that column).
class ColumnRows : public JPEGRowSink {
 public:
  explicit ColumnRows(size_t pointSkip) : step(pointSkip) {}
  bool start(size_t w, size_t h, const char*, std::string*) override {
    width = w;
    height = h;
    row.resize(w * LASER_PIXEL_BYTES);
    rows.assign(h / step, RowColumn{});
    return true;
  }
  size_t pixelBytes() const override { return LASER_PIXEL_BYTES; }
  bool wants(size_t y) const override { return y % step == 0 && y / step < rows.size(); }
  unsigned char* rowBuffer(size_t) override { return row.data(); }
  void rowDone(size_t y) override {
    const int column = laserColumn(row.data(), width);
    const StripeRow stripe = findStripe(row.data(), width, column);
    if (stripe.lit) rows[y / step] = {column, stripe.centre};
  }

  const size_t step;
  size_t width = 0, height = 0;
  std::vector<RowColumn> rows;

 private:
  std::vector<unsigned char> row;
};

bool canOpen(const std::string& name) {
  FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace

bool readScanColumns(const ScanSettings& settings, ScanColumns* scan, std::string* error) {
  scan->frames.clear();
  for (int i = 0; i <= INT_MAX / settings.FRAME_SKIP; ++i) {
    const std::string name = laserImageName(i * settings.FRAME_SKIP);
    if (!canOpen(name)) break;
    ColumnRows rows(static_cast<size_t>(settings.POINT_SKIP));
    std::string log, fatal;
    const JPEGOutcome outcome = readFrameFile(name.c_str(), &rows, &log, &fatal);
    if (outcome != JPEGOutcome::LOADED) {
      *error = "laser image " + shownName(name) + " cannot be read" +
               (fatal.empty() ? std::string() : ": " + fatal);
      return false;
    }
    if (scan->frames.empty()) {
      scan->width = static_cast<int>(rows.width);
      scan->height = static_cast<int>(rows.height);
      scan->rowCount = static_cast<int>(rows.rows.size());
    } else if (static_cast<int>(rows.width) != scan->width ||
               static_cast<int>(rows.height) != scan->height) {
      *error = "laser image " + shownName(name) + " differs in size from the first frame's";
      return false;
    }
    scan->frames.push_back(std::move(rows.rows));
  }
  if (scan->frames.empty()) {
    *error =
        "no frames: there is no laser image " + laserImageName(0) + " in the working directory";
    return false;
  }
  if (scan->rowCount == 0) {
    *error = "the frames have no examined rows: POINT_SKIP is larger than their height";
    return false;
  }
  return true;
}
