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

// One frame's rows: the program's lit test and column on each examined row
// of the laser image (laserColumn, then findStripe, as its frame path takes
// them), and the centre and contrast of the laser's own light there
// (laser_light.h; color null: the laser image's luma alone).
std::vector<RowColumn> frameRows(const Image& laser, const Image* color, int pointSkip) {
  const size_t width = static_cast<size_t>(laser.getWidth());
  const int rowCount = laser.getHeight() / pointSkip;
  const FrameStripeRows frame = frameStripeRows(laser, color, pointSkip);
  const std::vector<StripeRow>& stripes = frame.rows;
  const double share = frame.share;
  std::vector<RowColumn> rows(static_cast<size_t>(rowCount));
  std::vector<double> levels;
  for (int r = 0; r < rowCount; ++r) {
    const StripeRow& stripe = stripes[static_cast<size_t>(r)];
    if (stripe.column < 0) continue;  // a black row: no light, no centre
    laserLight(laser.getRow(r * pointSkip), color ? color->getRow(r * pointSkip) : nullptr, width,
               stripe.column, share, &levels);
    const StripeRow light = findStripeInLevels(levels.data(), width, stripe.column);
    RowColumn& out = rows[static_cast<size_t>(r)];
    out.contrast = light.contrast;
    out.dimCentre = light.centre;
    if (stripe.lit) {
      out.column = stripe.column;
      out.centre = light.centre;
    }
  }
  return rows;
}

// A frame's picture read whole, as JPEG::load reads it, but keeping the
// read's outcome (a want of memory is the machine's, not the file's) and
// with a flag that stops the read.
class FramePicture : public Image {
 public:
  bool load(const char* fileName) override {
    return read(fileName, nullptr) == JPEGOutcome::LOADED;
  }

  JPEGOutcome read(const char* fileName, const std::atomic<bool>* cancel) {
    Raster raster;
    JPEGReadControl control;
    control.cancel = cancel;
    const JPEGOutcome outcome = readJPEG(fileName, &raster, control, &log, &fatalError);
    if (outcome == JPEGOutcome::LOADED) {
      samples = std::move(raster.samples);
      width = static_cast<int>(raster.width);
      height = static_cast<int>(raster.height);
    }
    return outcome;
  }

  std::string log;         // the read's diagnostics
  std::string fatalError;  // after a fatal or short read: what happened

 private:
  // The rows into one raster of width x height x 3 bytes; a raster there is
  // no memory for throws, which the decoder takes as a want of memory. The
  // decoder has refused pictures of more than JPEG::MAX_PIXELS before this.
  struct Raster : JPEGRowSink {
    bool start(size_t w, size_t h, const char* fileName, std::string* messages) override {
      if (w > SIZE_MAX / 3 / h) {
        logMessage(messages, "readJPEG: %s: can't allocate a raster of %zu x %zu pixels\n",
                   fileName, w, h);
        return false;
      }
      width = w;
      height = h;
      samples.reset(new unsigned char[w * h * 3]);
      return true;
    }
    unsigned char* rowBuffer(size_t y) override { return samples.get() + y * width * 3; }
    void rowDone(size_t) override {}

    std::unique_ptr<unsigned char[]> samples;
    size_t width = 0, height = 0;
  };
};

// One frame as a worker reads it: its rows, or why it cannot be read.
struct FrameColumns {
  std::string failure;  // empty when the frame was read
  // Not read for want of memory, or stopped: to be read again, alone.
  bool shortOfMemory = false;
  bool cancelled = false;
  int width = 0, height = 0;
  bool withColor = false;
  // Without its color image: why, one line of the tool's.
  std::string colorWarning;
  std::vector<RowColumn> rows;
};

// Reads frame `index` (file number index x FRAME_SKIP): its laser image, and
// its color image where that is there and of the laser image's size (of the
// first frame's size too, or the frame fails for its size anyway); else the
// frame's ambient light stays in. The pictures are freed on return.
FrameColumns readFrame(int index, const ScanSettings& settings, const std::atomic<bool>* cancel) {
  FrameColumns frame;
  const int number = index * settings.FRAME_SKIP;
  const std::string name = laserImageName(number);
  FramePicture laser;
  const JPEGOutcome laserRead = laser.read(name.c_str(), cancel);
  if (laserRead == JPEGOutcome::CANCELLED) {
    frame.cancelled = true;
    return frame;
  }
  if (laserRead == JPEGOutcome::SHORT_OF_RESOURCES) {
    frame.shortOfMemory = true;
    frame.failure = "laser image " + shownName(name) + " cannot be read: " + laser.fatalError;
    return frame;
  }
  const FileNaming naming = frameNaming(number);
  if (laserRead != JPEGOutcome::LOADED) {
    const std::string why =
        lastToolLine(laser.fatalError.empty() ? laser.log : laser.fatalError + "\n", naming);
    frame.failure = why.empty() ? "laser image " + quotedText(name) + " cannot be read" : why;
    return frame;
  }
  frame.width = laser.getWidth();
  frame.height = laser.getHeight();
  FramePicture color;
  const JPEGOutcome colorRead = color.read(colorImageName(number).c_str(), cancel);
  if (colorRead == JPEGOutcome::CANCELLED || colorRead == JPEGOutcome::SHORT_OF_RESOURCES) {
    frame.cancelled = colorRead == JPEGOutcome::CANCELLED;
    frame.shortOfMemory = !frame.cancelled;
    frame.failure =
        "color image " + shownName(colorImageName(number)) + " cannot be read: " + color.fatalError;
    return frame;
  }
  frame.withColor = colorRead == JPEGOutcome::LOADED && color.getWidth() == frame.width &&
                    color.getHeight() == frame.height;
  if (colorRead == JPEGOutcome::LOADED && !frame.withColor) {
    frame.colorWarning =
        "color image " + quotedText(colorImageName(number)) + " is " +
        std::to_string(color.getWidth()) + " x " + std::to_string(color.getHeight()) +
        " pixels, laser image " + quotedText(name) + " " + std::to_string(frame.width) + " x " +
        std::to_string(frame.height) + "; its frame keeps the scene's ambient light";
  } else if (colorRead == JPEGOutcome::FATAL) {
    frame.colorWarning = lastToolLine(color.fatalError + "\n", naming) +
                         "; its frame keeps the scene's ambient light";
  } else if (!frame.withColor) {
    frame.colorWarning = lastToolLine(color.log, naming);
  }
  frame.rows = frameRows(laser, frame.withColor ? &color : nullptr, settings.POINT_SKIP);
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
    if (!frame.withColor) {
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
