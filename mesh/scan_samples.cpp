#include "mesh/scan_samples.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "image/message_log.h"
#include "mesh/laser_evidence.h"
#include "mesh/mesh_workers.h"
#include "profile/column_point.h"
#include "profile/laser_profile.h"
#include "scan/frame_names.h"
#include "scan/message_text.h"

namespace {

// How the tool names frame `number`'s two files in the decoder's lines: a
// color image it cannot read leaves the frame's points colour 0.
FileNaming frameNaming(int number) {
  const std::string laser = laserImageName(number), color = colorImageName(number);
  return [laser, color](const std::string& name) {
    if (name == laser) return LoggedFile{"laser image " + quotedText(laser), ""};
    if (name == color) {
      return LoggedFile{"color image " + quotedText(color), "; the frame's points get colour 0"};
    }
    return LoggedFile{};
  };
}

// The decoder's (or the profile extraction's) last line as the tool's
// reason, without the tool's name in front.
std::string toolReason(const std::string& log, const FileNaming& naming) {
  const std::string prefix = "quorvellintax-mesh: ";
  std::string lines = toolLines(log, "quorvellintax-mesh", naming);
  if (!lines.empty() && lines.back() == '\n') lines.pop_back();
  const size_t last = lines.rfind('\n');
  std::string line = last == std::string::npos ? lines : lines.substr(last + 1);
  return line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : line;
}

// How far the stripe beyond a wall's end may stand from the wall's line
// and still be the wall's light, in pixels.
constexpr double END_COLUMN_REACH = 2;
// The most the wall's stripe may move between examined rows, in pixels, for
// its line to be continued into the end row.
constexpr double END_DRIFT_LIMIT = 0.5;

// Where the edge lies beside lit row r on one side (outward -1: above, +1:
// below), when r ends the wall there (the row beyond it dark, the one
// inside it lit). A row gathers the share of the stripe's light that the
// object covers of it: the end row's contrast against the rows' inside it
// says how much of it the wall covers, and with examined rows one image row
// apart, the dark row's beyond it (where its stripe stands on the wall's
// line) how much of that one, too dim to count as lit. That light is mixed
// with whatever lies beyond the edge (the laser on the table), so the end
// rows' own centres are not the wall's: the edge's column is the wall's
// stripe continued from the two rows inside.
EdgeBeside endOfWall(const std::vector<StripeRow>& stripes, int r, int outward, int pointSkip) {
  EdgeBeside edge;
  const int rows = static_cast<int>(stripes.size());
  const int out = r + outward, in = r - outward, in2 = r - 2 * outward;
  if (out < 0 || out >= rows || in < 0 || in >= rows) return edge;
  const StripeRow& end = stripes[static_cast<size_t>(r)];
  const StripeRow& beyond = stripes[static_cast<size_t>(out)];
  const StripeRow& inner = stripes[static_cast<size_t>(in)];
  if (beyond.lit || !inner.lit) return edge;
  const bool twoInside = in2 >= 0 && in2 < rows && stripes[static_cast<size_t>(in2)].lit;
  const StripeRow& inner2 = stripes[static_cast<size_t>(twoInside ? in2 : in)];
  const double full = (inner.contrast + inner2.contrast) / 2;
  if (!(full > 0)) return edge;
  // The wall's stripe column, one examined row at a time.
  const double drift = inner.centre - inner2.centre;
  const auto columnAt = [&](double examinedRows) { return inner.centre + drift * examinedRows; };
  const double share = std::max(0.0, std::min(1.0, end.contrast / full));
  if (pointSkip == 1) {
    const double beyondShare = std::fabs(beyond.centre - columnAt(2)) <= END_COLUMN_REACH
                                   ? std::max(0.0, std::min(1.0, beyond.contrast / full))
                                   : 0;
    edge.rows = std::min(share + beyondShare, 2.0) - 0.5;
  } else {
    edge.rows = share < 1 ? share - 0.5 : pointSkip / 2.0;
  }
  edge.found = true;
  edge.column = columnAt(1 + edge.rows / pointSkip);
  // The end row's own centre stands off the wall's line when the light
  // beyond the edge pulls it away; it is kept where it is near the line, or
  // where the line is not known well (a wall of fewer than three lit rows,
  // or one whose stripe runs sideways).
  const bool pulledAway = std::fabs(end.centre - columnAt(1)) > END_COLUMN_REACH;
  edge.rowColumn =
      twoInside && std::fabs(drift) <= END_DRIFT_LIMIT && pulledAway ? columnAt(1) : end.centre;
  return edge;
}

RowCover endRowCover(const std::vector<StripeRow>& stripes, int r, int pointSkip) {
  RowCover cover;
  cover.above = endOfWall(stripes, r, -1, pointSkip);
  cover.below = endOfWall(stripes, r, +1, pointSkip);
  return cover;
}

// The samples of one frame's profile: lit as its stripe test says, placed
// at the stripe's centre with the program's model, or with the camera model
// where `camera` is given (then unlit where it places nothing, and with the
// edges' heights in *edges, one per row); the colour is the program's, at
// the whole column.
std::vector<RowSample> frameSamples(const FrameProfile& frame, int frameIndex, int frameCount,
                                    const ScanSettings& settings, const CameraPlacement* camera,
                                    std::vector<RowEdges>* edges) {
  std::vector<RowSample> samples(frame.points.size());
  if (camera != nullptr) edges->assign(frame.points.size(), RowEdges{});
  const int rows = static_cast<int>(frame.points.size());
  const FrameModel model = frameModel(frame.laserWidth, rows, frameIndex, frameCount, settings);
  for (int r = 0; r < rows; ++r) {
    const ProfilePoint& p = frame.points[static_cast<size_t>(r)];
    const StripeRow& stripe = frame.stripes[static_cast<size_t>(r)];
    RowSample& s = samples[static_cast<size_t>(r)];
    s.lit = stripe.lit;
    if (camera == nullptr) {
      s.x = p.x;
      s.y = p.y;
      s.z = p.z;
    }
    if (stripe.lit && camera != nullptr) {
      placeByCamera(*camera, stripe.centre, r, frameIndex, frameCount, &s,
                    &(*edges)[static_cast<size_t>(r)],
                    endRowCover(frame.stripes, r, camera->pointSkip));
    } else if (stripe.lit) {
      const ColumnPoint centre = columnPoint(model, settings, static_cast<float>(stripe.centre), r);
      s.x = centre.x;
      s.y = centre.y;
      s.z = centre.z;
    }
    s.red = p.red4 * 4;
    s.green = p.green4 * 4;
    s.blue = p.blue4 * 4;
  }
  return samples;
}

// The length the middle column of a frame's picture covers, across the
// axis.
double centreColumnLength(const FrameProfile& frame, const ScanSettings& settings) {
  const int rows = static_cast<int>(frame.points.size());
  if (rows == 0 || frame.laserWidth == 0) return 0;
  const FrameModel model = frameModel(frame.laserWidth, rows, 0, 1, settings);
  const float middle = static_cast<float>(frame.laserWidth) / 2;
  const ColumnPoint left = columnPoint(model, settings, middle - 0.5f, 0);
  const ColumnPoint right = columnPoint(model, settings, middle + 0.5f, 0);
  return std::fabs(static_cast<double>(right.y) - left.y);
}

// Why a laser image of width x height pixels cannot be placed by `camera`,
// or empty when its size is the camera's picture size.
std::string sizeMismatch(const CameraPlacement& camera, size_t width, size_t height, int number) {
  const PinholeCamera& c = camera.scanner.camera;
  if (width == static_cast<size_t>(c.width) && height == static_cast<size_t>(c.height)) return "";
  return "laser image " + shownName(laserImageName(number)) + " is " + std::to_string(width) + "x" +
         std::to_string(height) + " pixels, but camera file " + shownName(camera.fileName) +
         " is for " + std::to_string(c.width) + "x" + std::to_string(c.height);
}

// The decoder's first warning about `name` in a log of readJPEG's lines
// ("readJPEG: NAME: what"), or empty when it has none.
std::string firstWarning(const std::string& log, const char* name) {
  const std::string start = std::string("readJPEG: ") + name + ": ";
  for (size_t at = 0; at < log.size();) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    if (log.compare(at, start.size(), start) == 0 && end > at + start.size()) {
      return log.substr(at + start.size(), end - at - start.size());
    }
    at = end + 1;
  }
  return "";
}

// `log` without its first line that reads `line` (the newline after it
// included), or all of it when none does.
std::string withoutLine(const std::string& log, const std::string& line) {
  for (size_t at = 0; at < log.size();) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    if (end - at == line.size() && log.compare(at, line.size(), line) == 0) {
      return log.substr(0, at) + log.substr(std::min(end + 1, log.size()));
    }
    at = end + 1;
  }
  return log;
}

// One frame as read: its samples, or why it gives none.
struct FrameRead {
  // No memory or file descriptor was to be had (or the read was called
  // off): the frame is to be read again, alone.
  bool shortOfResources = false;
  std::string failure;   // why the frame gives no samples; empty if it does
  std::string messages;  // the decoders' diagnostics, in order
  std::string damage;    // the decoder's first warning about the laser image, if any
  std::vector<RowSample> samples;
  std::vector<RowEdges> edges;
  double columnLength = 0;
  LaserEvidence evidence;
};

// Frame f of `frames`. A raised `cancel` stops its reads at the next block
// of data; running out of memory anywhere in it makes it short of
// resources, and no exception leaves it.
FrameRead readFrame(const ScanSettings& settings, int f, int frames, const CameraPlacement* camera,
                    const std::atomic<bool>* cancel) {
  FrameRead read;
  try {
    const int number = f * settings.FRAME_SKIP;
    const std::string laserName = laserImageName(number);
    const std::string colorName = colorImageName(number);
    const FileNaming naming = frameNaming(number);
    JPEGReadControl control;
    control.cancel = cancel;
    std::string laserLog;
    std::string laserRefusal;  // why the decoder refused the laser image, as the tool says it
    const PictureReader reader = [&](const char* name, JPEGRowSink* sink, std::string* log,
                                     std::string* fatalError) {
      std::string own;
      JPEGOutcome outcome = readJPEG(name, sink, control, &own, fatalError);
      if (laserName == name && outcome == JPEGOutcome::LOADED) laserLog = own;
      // A color image the decoder cannot go on with leaves the frame's
      // points colour 0, as a missing one does, with a warning naming it.
      if (colorName == name && outcome == JPEGOutcome::FATAL) {
        own += "quorvellintax-mesh: " + toolReason(*fatalError + "\n", naming) +
               "; the frame's points get colour 0\n";
        fatalError->clear();
        outcome = JPEGOutcome::REFUSED;
      }
      // A laser image refused: the decoder's last line is the frame's
      // failure, the lines before it its messages.
      if (laserName == name &&
          (outcome == JPEGOutcome::REFUSED || outcome == JPEGOutcome::UNREADABLE)) {
        own = toolLines(own, "quorvellintax-mesh", naming);
        laserRefusal = toolReason(own, naming);
        if (!own.empty()) own.pop_back();
        const size_t last = own.rfind('\n');
        own = last == std::string::npos ? std::string() : own.substr(0, last + 1);
      }
      if (log != nullptr) {
        *log += own;
      } else {
        std::fputs(own.c_str(), stderr);
      }
      return outcome;
    };
    ProfileRequest request;
    request.stripes = true;
    request.bareDarkRows = true;  // the samples look at dark rows beside lit ones only
    const FrameProfile frame =
        processRawFrame(laserName.c_str(), colorName.c_str(), f, frames, settings, reader, request);
    if (frame.outcome == FrameOutcome::SHORT_OF_RESOURCES ||
        frame.outcome == FrameOutcome::CANCELLED) {
      read.shortOfResources = true;
      return read;
    }
    read.messages = frame.messages;
    read.damage = firstWarning(laserLog, laserName.c_str());
    if (!laserRefusal.empty() &&
        (frame.outcome != FrameOutcome::COMPLETE || frame.points.empty())) {
      read.failure = laserRefusal;
    } else if (frame.outcome != FrameOutcome::COMPLETE) {
      read.failure = frame.fatalError.empty() ? "frame " + quotedText(laserName) + " cannot be read"
                                              : toolReason(frame.fatalError + "\n", naming);
    } else if (frame.points.empty() && frame.laserHeight > 0) {
      read.failure = "laser image " + quotedText(laserName) + " is " +
                     std::to_string(frame.laserHeight) +
                     " pixels high: POINT_SKIP = " + std::to_string(settings.POINT_SKIP) +
                     " leaves it no examined row";
    } else if (frame.points.empty()) {
      read.failure = "laser image " + quotedText(laserName) + " is not a picture it can read";
    } else if (camera != nullptr) {
      read.failure = sizeMismatch(*camera, frame.laserWidth, frame.laserHeight, number);
    }
    if (frame.stripes.size() == frame.points.size() && read.failure.empty()) {
      read.samples = frameSamples(frame, f, frames, settings, camera, &read.edges);
      if (camera == nullptr) read.columnLength = centreColumnLength(frame, settings);
      read.evidence = frameEvidence(frame.stripes, frame.points);
    }
  } catch (const std::bad_alloc&) {
    read = FrameRead{};
    read.shortOfResources = true;
  }
  return read;
}

// Every frame of the scan, on as many workers as the run budget allows.
// While more than one frame is under way, a frame that runs short of memory
// or descriptors calls the others off; then every frame not yet read is
// read again in the calling thread, one at a time, as on one CPU: what is
// read never depends on how many frames ran at once.
std::vector<FrameRead> readFrames(const ScanSettings& settings, int frames, bool progress,
                                  const CameraPlacement* camera) {
  const size_t count = static_cast<size_t>(frames);
  std::vector<FrameRead> reads(count);
  std::vector<char> done(count, 0);  // each written by the one thread that read its frame
  std::atomic<size_t> next{0};
  std::atomic<bool> alone{false};  // raised: the rest goes frame by frame
  size_t finished = 0;             // frames read, under progressLock
  std::mutex progressLock;
  // Counted and written under one lock, so that the counts come out in
  // order whichever worker finishes a frame first.
  const auto countFrame = [&]() {
    if (!progress) return;
    std::lock_guard<std::mutex> hold(progressLock);
    ++finished;
    if (finished % 20 == 0 || finished == count)
      std::fprintf(stderr, "quorvellintax-mesh: read %zu of %d frames\r%s", finished, frames,
                   finished == count ? "\n" : "");
  };
  const unsigned workers = meshWorkerCount(frames);
  if (workers > 1) {
    runOnWorkers(workers, [&]() {
      for (size_t f = next++; f < count && !alone.load(); f = next++) {
        FrameRead read = readFrame(settings, static_cast<int>(f), frames, camera, &alone);
        if (read.shortOfResources) {
          alone.store(true);
          break;
        }
        reads[f] = std::move(read);
        done[f] = 1;
        countFrame();
      }
    });
  }
  for (size_t f = 0; f < count; ++f) {
    if (done[f]) continue;
    reads[f] = readFrame(settings, static_cast<int>(f), frames, camera, nullptr);
    if (reads[f].shortOfResources) {
      reads[f].failure = "not enough memory or file descriptors to read laser image " +
                         shownName(laserImageName(static_cast<int>(f) * settings.FRAME_SKIP));
    }
    countFrame();
  }
  return reads;
}

}  // namespace

bool readScanSamples(const ScanSettings& settings, int frames, bool progress, ScanSamples* scan,
                     std::string* error, const CameraPlacement* camera, bool strict) {
  std::vector<FrameRead> reads = readFrames(settings, frames, progress, camera);

  // The decoders' diagnostics in frame order, each damaged laser image named
  // after them, up to the first failure.
  LaserEvidence evidence;
  for (int f = 0; f < frames; ++f) {
    const FrameRead& read = reads[static_cast<size_t>(f)];
    const std::string laserName = laserImageName(f * settings.FRAME_SKIP);
    const bool damaged = read.failure.empty() && !read.damage.empty();
    // The damage warning below names the decoder's words, so its own line
    // saying them is left out; its other lines stay.
    const std::string messages =
        damaged ? withoutLine(read.messages, "readJPEG: " + laserName + ": " + read.damage)
                : read.messages;
    std::fputs(
        toolLines(messages, "quorvellintax-mesh", frameNaming(f * settings.FRAME_SKIP)).c_str(),
        stderr);
    if (damaged) {
      const std::string damage =
          "laser image " + quotedText(laserName) + " is damaged (" + read.damage + ")";
      if (strict) {
        *error = damage + ": --strict refuses a scan with a damaged laser image";
        return false;
      }
      std::fprintf(stderr, "quorvellintax-mesh: warning: %s: the mesh may be wrong there\n",
                   damage.c_str());
    }
    if (!read.failure.empty()) {
      *error = read.failure;
      return false;
    }
    evidence = combined(evidence, read.evidence);
  }
  const std::string doubt = laserLineDoubt(evidence);
  if (!doubt.empty()) {
    *error = doubt;
    return false;
  }
  scan->frames = frames;
  scan->rows = frames > 0 ? static_cast<int>(reads[0].samples.size()) : 0;
  scan->columnLength = frames > 0 ? reads[0].columnLength : 0;
  scan->rowLength = 0;
  scan->edges.clear();
  if (camera != nullptr) {
    scan->columnLength = cameraColumnLength(*camera);
    scan->rowLength = cameraRowLength(*camera);
    scan->edges.reserve(static_cast<size_t>(frames) * static_cast<size_t>(scan->rows));
  }
  scan->samples.clear();
  scan->samples.reserve(static_cast<size_t>(frames) * static_cast<size_t>(scan->rows));
  for (int f = 0; f < frames; ++f) {
    FrameRead& read = reads[static_cast<size_t>(f)];
    if (static_cast<int>(read.samples.size()) != scan->rows) {
      *error = "frame " + shownName(laserImageName(f * settings.FRAME_SKIP)) + " has " +
               std::to_string(read.samples.size()) + " examined rows, frame " +
               shownName(laserImageName(0)) + " " + std::to_string(scan->rows);
      return false;
    }
    scan->samples.insert(scan->samples.end(), read.samples.begin(), read.samples.end());
    if (camera != nullptr)
      scan->edges.insert(scan->edges.end(), read.edges.begin(), read.edges.end());
    // What is copied into the scan is let go frame by frame.
    read.samples = std::vector<RowSample>();
    read.edges = std::vector<RowEdges>();
  }
  return true;
}
