#include "calibrate/scan_columns.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "calibrate/frame_header.h"
#include "calibrate/jpeg_quality.h"
#include "calibrate/laser_light.h"
#include "image/jpeg.h"
#include "image/message_log.h"
#include "profile/laser_column.h"
#include "profile/stripe.h"
#include "scan/frame_count.h"
#include "scan/frame_names.h"
#include "scan/message_text.h"
#include "toolkit/processors.h"

namespace {

const char kTool[] = "quorvellintax-calibrate";

// How the calibration names frame `number`'s two files in the decoder's
// lines: a color image it cannot read leaves the frame's ambient light in.
FileNaming frameNaming(int number) {
  const std::string laser = laserImageName(number), color = colorImageName(number);
  return [laser, color](const std::string& name) {
    if (name == laser) return LoggedFile{"laser image " + quotedText(laser), ""};
    if (name == color) {
      return LoggedFile{"color image " + quotedText(color),
                        "; its frame keeps the scene's ambient light"};
    }
    return LoggedFile{};
  };
}

// The last of the decoder's lines as the tool says it, without its name.
std::string lastToolLine(const std::string& log, const FileNaming& naming) {
  std::string lines = toolLines(log, kTool, naming);
  if (!lines.empty() && lines.back() == '\n') lines.pop_back();
  const size_t last = lines.rfind('\n');
  const std::string line = last == std::string::npos ? lines : lines.substr(last + 1);
  const std::string prefix = std::string(kTool) + ": ";
  return line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : line;
}

// Pixels of an examined row kept for the laser's own light: those within
// LIGHT_REACH_PIXELS of its stripe column, the farthest the ambient share and
// the stripe's centre (within STRIPE_WINDOW + STRIPE_FLANK) look.
constexpr size_t kSpanPixels = 2 * LIGHT_REACH_PIXELS + 1;

// Columns first .. last - 1 of a row `width` wide: those within
// LIGHT_REACH_PIXELS of `column`, none for a column of -1.
struct Span {
  size_t first = 0, last = 0;
};
Span spanAround(int column, size_t width) {
  Span span;
  if (column < 0 || static_cast<size_t>(column) >= width) return span;
  const size_t c = static_cast<size_t>(column), reach = LIGHT_REACH_PIXELS;
  span.first = c > reach ? c - reach : 0;
  span.last = std::min(width, c + reach + 1);
  return span;
}

// A decoded row's bytes, starting 4 bytes past a 64-byte boundary:
// libjpeg-turbo's x86 colour conversion writes a row that starts on a 16- or
// 32-byte boundary with non-temporal stores, which bypass the cache, and the
// row is read again at once.
class RowBytes {
 public:
  void assign(size_t bytes) { storage.assign(bytes + 64, 0); }
  unsigned char* data() {
    const uintptr_t address = reinterpret_cast<uintptr_t>(storage.data());
    return storage.data() + (68 - address % 64) % 64;
  }

 private:
  std::vector<unsigned char> storage;
};

// The lumas of kSpanPixels pixels for each of `rows` rows, each row's span
// written before it is read (not cleared: only what was written is read).
class SpanLumas {
 public:
  void assign(size_t rows) { values.reset(new double[rows * kSpanPixels]); }
  double* row(size_t r) { return values.get() + r * kSpanPixels; }
  const double* row(size_t r) const { return values.get() + r * kSpanPixels; }

 private:
  std::unique_ptr<double[]> values;
};

// The laser image, row by row: each examined row's column and lit test as
// the program finds them (laserColumn, then the stripe's lit test, litStripe,
// on the decoder's rows as its frame path takes them), and the lumas of the
// row's span around its column (pixelLumas).
class LaserRows : public JPEGRowSink {
 public:
  explicit LaserRows(int pointSkip) : step(static_cast<size_t>(pointSkip)) {}
  bool start(size_t w, size_t h, const char*, std::string*) override {
    width = w;
    height = h;
    rowCount = h / step;
    row.assign(w * LASER_PIXEL_BYTES);
    columns.assign(rowCount, -1);
    stripes.assign(rowCount, StripeRow{});
    lumas.assign(rowCount);
    return true;
  }
  size_t pixelBytes() const override { return LASER_PIXEL_BYTES; }
  bool wants(size_t y) const override { return y % step == 0 && y / step < rowCount; }
  unsigned char* rowBuffer(size_t) override { return row.data(); }
  void rowDone(size_t y) override {
    const size_t r = y / step;
    const int column = laserColumn(row.data(), width);
    columns[r] = column;
    stripes[r] = litStripe(row.data(), width, column);
    const Span span = spanAround(column, width);
    pixelLumas(row.data() + span.first * LASER_PIXEL_BYTES, LASER_PIXEL_BYTES,
               span.last - span.first, lumas.row(r));
  }

  const size_t step;
  size_t width = 0, height = 0, rowCount = 0;
  std::vector<int> columns;  // laserColumn's, row by row
  std::vector<StripeRow> stripes;
  SpanLumas lumas;

 private:
  RowBytes row;
};

// The color image, of the examined rows with a laser column only the lumas
// of their spans, in the laser rows' layout; nothing of a picture of another
// size than the laser image's. A YCbCr picture's rows come as its own luma
// (its Y), which the scene's light is measured in; a picture coded otherwise,
// or one the decoder computes itself, in four-byte pixels, as the laser
// image's do, whose lumas pixelLumas takes four at a time.
class ColorRows : public JPEGRowSink {
 public:
  explicit ColorRows(const LaserRows& laserRows) : laser(laserRows) {}
  bool start(size_t w, size_t h, const char*, std::string*) override {
    width = w;
    height = h;
    sameSize = w == laser.width && h == laser.height;
    row.assign(w * LASER_PIXEL_BYTES);
    if (sameSize) lumas.assign(laser.rowCount);
    return true;
  }
  size_t pixelBytes() const override { return LASER_PIXEL_BYTES; }
  bool wants(size_t y) const override {
    return sameSize && laser.wants(y) && laser.columns[y / laser.step] >= 0;
  }
  unsigned char* rowBuffer(size_t) override { return row.data(); }
  void rowDone(size_t y) override {
    const size_t r = y / laser.step;
    const Span span = spanAround(laser.columns[r], width);
    if (luma) {
      double* out = lumas.row(r);
      const unsigned char* in = row.data() + span.first;
      for (size_t x = 0; x < span.last - span.first; ++x) out[x] = in[x];
      return;
    }
    pixelLumas(row.data() + span.first * LASER_PIXEL_BYTES, LASER_PIXEL_BYTES,
               span.last - span.first, lumas.row(r));
  }
  bool takesLuma() const override { return true; }
  void lumaRows(bool lumaOnly) override { luma = lumaOnly; }
  bool pixelSpanPerRow() const override { return true; }
  void wantedSpan(size_t y, size_t* first, size_t* last) const override {
    const Span span = spanAround(laser.columns[y / laser.step], width);
    *first = span.first;
    *last = span.last;
  }

  size_t width = 0, height = 0;
  bool sameSize = false;
  SpanLumas lumas;

 private:
  const LaserRows& laser;
  RowBytes row;
  bool luma = false;  // the rows are lumas, a byte a pixel
};

// One frame's rows: the program's lit test and column on each examined row,
// and the centre and contrast of the laser's own light there (laser_light.h;
// color null: the laser image's luma alone). The ambient sums and the light
// are taken from the rows' spans' lumas: the same pixels, in the same order,
// as from the whole rows.
std::vector<RowColumn> frameRows(const LaserRows& laser, const ColorRows* color) {
  const size_t width = laser.width;
  AmbientSums sums;
  for (size_t r = 0; color && r < laser.rowCount; ++r) {
    const Span span = spanAround(laser.columns[r], width);
    if (span.first == span.last) continue;
    addAmbientLumas(laser.lumas.row(r), color->lumas.row(r), span.last - span.first,
                    laser.columns[r] - static_cast<int>(span.first), &sums);
  }
  const double share = color ? ambientShare(sums) : 0;
  std::vector<RowColumn> rows(laser.rowCount);
  std::vector<double> levels(width), spanLevels;
  for (size_t r = 0; r < laser.rowCount; ++r) {
    const StripeRow& stripe = laser.stripes[r];
    if (stripe.column < 0) continue;  // a black row: no light, no centre
    const Span span = spanAround(stripe.column, width);
    const int column = stripe.column - static_cast<int>(span.first);
    const size_t count = span.last - span.first;
    laserLightOfLumas(laser.lumas.row(r), color ? color->lumas.row(r) : nullptr, count, column,
                      share, &spanLevels);
    // What laserLight wrote: the span's pixels within STRIPE_WINDOW +
    // STRIPE_FLANK of the column.
    const size_t c = static_cast<size_t>(column), reach = STRIPE_WINDOW + STRIPE_FLANK;
    const size_t last = std::min(count, c + reach + 1);
    for (size_t x = c > reach ? c - reach : 0; x < last; ++x)
      levels[span.first + x] = spanLevels[x];
    const StripeRow light = findStripeInLevels(levels.data(), width, stripe.column);
    RowColumn& out = rows[r];
    out.contrast = light.contrast;
    out.dimCentre = light.centre;
    if (stripe.lit) {
      out.column = stripe.column;
      out.centre = light.centre;
    }
  }
  return rows;
}

// One frame as a worker reads it: its rows, or why it cannot be read.
struct FrameColumns {
  std::string failure;  // empty when the frame was read
  // Not read for want of memory, or stopped: to be read again, alone.
  bool shortOfMemory = false;
  bool cancelled = false;
  int width = 0, height = 0;
  bool withColor = false;
  // No examined row saw the laser: there is no stripe centre for the
  // scene's light to move, and its color image is not read.
  bool unlit = false;
  // Without its color image: why, one line of the tool's.
  std::string colorWarning;
  std::vector<RowColumn> rows;
};

// Reads frame `index` (file number index x FRAME_SKIP): its laser image, and
// its color image where that is there and of the laser image's size (of the
// first frame's size too, or the frame fails for its size anyway); else the
// frame's ambient light stays in. Neither is held whole: the laser image is
// taken row by row, and of both only the examined rows' spans are kept.
FrameColumns readFrame(int index, const ScanSettings& settings, const std::atomic<bool>* cancel) {
  FrameColumns frame;
  const int number = index * settings.FRAME_SKIP;
  const std::string name = laserImageName(number);
  JPEGReadControl control;
  control.cancel = cancel;
  LaserRows laser(settings.POINT_SKIP);
  std::string log, fatalError;
  const JPEGOutcome laserRead = readJPEG(name.c_str(), &laser, control, &log, &fatalError);
  if (laserRead == JPEGOutcome::CANCELLED) {
    frame.cancelled = true;
    return frame;
  }
  if (laserRead == JPEGOutcome::SHORT_OF_RESOURCES) {
    frame.shortOfMemory = true;
    frame.failure = "laser image " + shownName(name) + " cannot be read: " + fatalError;
    return frame;
  }
  const FileNaming naming = frameNaming(number);
  if (laserRead != JPEGOutcome::LOADED) {
    const std::string why = lastToolLine(fatalError.empty() ? log : fatalError + "\n", naming);
    frame.failure = why.empty() ? "laser image " + quotedText(name) + " cannot be read" : why;
    return frame;
  }
  frame.width = static_cast<int>(laser.width);
  frame.height = static_cast<int>(laser.height);
  frame.unlit = std::none_of(laser.stripes.begin(), laser.stripes.end(),
                             [](const StripeRow& stripe) { return stripe.lit; });
  if (frame.unlit) {
    frame.rows.assign(laser.rowCount, RowColumn{});  // every row unlit, nothing measured
    return frame;
  }
  ColorRows color(laser);
  std::string colorLog, colorFatal;
  const std::string colorName = colorImageName(number);
  const JPEGOutcome colorRead =
      readJPEG(colorName.c_str(), &color, control, &colorLog, &colorFatal);
  if (colorRead == JPEGOutcome::CANCELLED || colorRead == JPEGOutcome::SHORT_OF_RESOURCES) {
    frame.cancelled = colorRead == JPEGOutcome::CANCELLED;
    frame.shortOfMemory = !frame.cancelled;
    frame.failure = "color image " + shownName(colorName) + " cannot be read: " + colorFatal;
    return frame;
  }
  frame.withColor = colorRead == JPEGOutcome::LOADED && color.sameSize;
  if (colorRead == JPEGOutcome::LOADED && !frame.withColor) {
    frame.colorWarning = "color image " + quotedText(colorName) + " is " +
                         std::to_string(color.width) + " x " + std::to_string(color.height) +
                         " pixels, laser image " + quotedText(name) + " " +
                         std::to_string(frame.width) + " x " + std::to_string(frame.height) +
                         "; its frame keeps the scene's ambient light";
  } else if (colorRead == JPEGOutcome::FATAL) {
    frame.colorWarning =
        lastToolLine(colorFatal + "\n", naming) + "; its frame keeps the scene's ambient light";
  } else if (!frame.withColor) {
    frame.colorWarning = lastToolLine(colorLog, naming);
  }
  frame.rows = frameRows(laser, frame.withColor ? &color : nullptr);
  return frame;
}

// The same, with an allocation that fails counted as a want of memory
// rather than an uncaught exception in a thread.
void readFrameOrShort(int index, const ScanSettings& settings, const std::atomic<bool>* cancel,
                      FrameColumns* frame) {
  try {
    *frame = readFrame(index, settings, cancel);
  } catch (const std::bad_alloc&) {
    *frame = FrameColumns();
    frame->shortOfMemory = true;
  }
}

// Why a frame failed, empty when it did not.
std::string failureOf(const FrameColumns& frame, int index, const ScanSettings& settings) {
  if (!frame.failure.empty() || !(frame.shortOfMemory || frame.cancelled)) return frame.failure;
  return "laser image " + shownName(laserImageName(index * settings.FRAME_SKIP)) +
         " cannot be read: out of memory";
}

// Hands the frames to the workers in frame order, and stops them after a
// failure: no worker takes a frame after it, and the reads of later frames
// under way are stopped (their cancel flags raised); frames before it, all
// taken already, are read to the end.
class FrameQueue {
 public:
  FrameQueue(int count, size_t workers) : count(count), current(workers, -1), cancel(workers) {
    for (std::atomic<bool>& flag : cancel) flag = false;
  }

  // The next frame for worker w, or -1 for none.
  int take(size_t w) {
    std::lock_guard<std::mutex> lock(mutex);
    current[w] = next < count && next < firstFailed ? next++ : -1;
    cancel[w] = false;
    return current[w];
  }

  // Frame i of worker w has failed.
  void fail(int i) {
    std::lock_guard<std::mutex> lock(mutex);
    firstFailed = std::min(firstFailed, i);
    for (size_t w = 0; w < current.size(); ++w) {
      if (current[w] > firstFailed) cancel[w] = true;
    }
  }

  const std::atomic<bool>* cancelFlag(size_t w) const { return &cancel[w]; }

 private:
  const int count;
  std::mutex mutex;
  int next = 0;
  int firstFailed = INT_MAX;
  std::vector<int> current;  // each worker's frame, -1 for none
  std::vector<std::atomic<bool>> cancel;
};

// Frames 0 .. count - 1 read on up to `workers` threads, the calling one
// among them, each taking the next frame no one has taken; then, on the
// calling thread alone, the frames that wanted memory, once the others'
// pictures are freed. The results are those of one thread reading the
// frames in order up to its first failure. A thread that cannot be started
// (a limit on threads, no memory for its stack) leaves its share to the
// others. Each frame's pictures live only while its worker reads it.
std::vector<FrameColumns> readFrames(int count, size_t workers, const ScanSettings& settings) {
  std::vector<FrameColumns> frames(static_cast<size_t>(count));
  const size_t wanted = std::max<size_t>(1, std::min(workers, static_cast<size_t>(count)));
  FrameQueue queue(count, wanted);
  const auto work = [&](size_t w) {
    for (int taken = 0; taken < count; ++taken) {
      const int i = queue.take(w);
      if (i < 0) return;
      FrameColumns& frame = frames[static_cast<size_t>(i)];
      readFrameOrShort(i, settings, queue.cancelFlag(w), &frame);
      if (!frame.failure.empty() && !frame.shortOfMemory && !frame.cancelled) queue.fail(i);
    }
  };
  std::vector<std::thread> threads;
  try {
    threads.reserve(wanted - 1);
    for (size_t w = 1; w < wanted; ++w) threads.emplace_back(work, w);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  work(0);
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < frames.size(); ++i) {
    FrameColumns& frame = frames[i];
    if (frame.shortOfMemory || frame.cancelled) {
      readFrameOrShort(static_cast<int>(i), settings, nullptr, &frame);
    }
    if (!failureOf(frame, static_cast<int>(i), settings).empty()) break;
  }
  return frames;
}

}  // namespace

bool readScanColumns(const ScanSettings& settings, ScanColumns* scan, std::string* error) {
  scan->frames.clear();
  scan->litFrames = 0;
  scan->framesWithoutColor = 0;
  scan->warnings.clear();
  const FrameCount count = countScanFrames(settings.FRAME_SKIP);
  if (count.openError != 0) {
    *error = "cannot open laser image " + shownName(count.failedName) + ": " +
             std::strerror(count.openError);
    return false;
  }
  // Every frame's size from its header, before any is decoded.
  const std::string otherSize = frameSizeRefusal(count.frames, settings.FRAME_SKIP);
  if (!otherSize.empty()) {
    *error = otherSize;
    return false;
  }
  std::vector<FrameColumns> frames;
  try {
    frames = readFrames(count.frames, usableProcessorCount(), settings);
    scan->frames.reserve(frames.size());
  } catch (const std::bad_alloc&) {
    *error = "out of memory for the rows of " + std::to_string(count.frames) + " frames";
    return false;
  }
  // In frame order: the first failure, then the sizes against the first
  // frame's, as the frames would be met one after the other.
  for (size_t i = 0; i < frames.size(); ++i) {
    FrameColumns& frame = frames[i];
    const std::string failure = failureOf(frame, static_cast<int>(i), settings);
    if (!failure.empty()) {
      *error = failure;
      return false;
    }
    if (i == 0) {
      scan->width = frame.width;
      scan->height = frame.height;
      scan->rowCount = scan->height / settings.POINT_SKIP;
    } else if (frame.width != scan->width || frame.height != scan->height) {
      *error = "laser image " +
               shownName(laserImageName(static_cast<int>(i) * settings.FRAME_SKIP)) +
               " differs in size from the first frame's";
      return false;
    }
    if (!frame.unlit) ++scan->litFrames;
    if (!frame.withColor && !frame.unlit) {
      ++scan->framesWithoutColor;
      scan->warnings.push_back(std::string(kTool) + ": " + frame.colorWarning);
    }
    scan->frames.push_back(std::move(frame.rows));
  }
  if (scan->frames.empty()) {
    *error =
        "no frames: there is no laser image " + laserImageName(0) + " in the working directory";
    return false;
  }
  scan->jpegQuality = jpegFileQuality(laserImageName(0));
  if (scan->rowCount == 0) {
    *error = "laser image " + quotedText(laserImageName(0)) + " is " +
             std::to_string(scan->height) +
             " pixels high: POINT_SKIP = " + std::to_string(settings.POINT_SKIP) +
             " leaves it no examined row";
    return false;
  }
  return true;
}
