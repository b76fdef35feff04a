#include "mesh/scan_samples.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "mesh/mesh_workers.h"
#include "profile/column_point.h"
#include "profile/laser_profile.h"
#include "scan/frame_names.h"
#include "scan/message_text.h"

namespace {

// The profile extraction's reason without its "quorvellintax: " in front,
// which this tool's own name replaces.
std::string withoutProgramName(const std::string& reason) {
  const std::string name = "quorvellintax: ";
  return reason.compare(0, name.size(), name) == 0 ? reason.substr(name.size()) : reason;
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

}  // namespace

bool readScanSamples(const ScanSettings& settings, int frames, bool progress, ScanSamples* scan,
                     std::string* error, const CameraPlacement* camera) {
  std::vector<std::vector<RowSample>> perFrame(static_cast<size_t>(frames));
  std::vector<std::vector<RowEdges>> perFrameEdges(static_cast<size_t>(frames));
  std::vector<std::string> failures(static_cast<size_t>(frames));
  std::vector<std::string> messages(static_cast<size_t>(frames));
  std::vector<double> columnLength(static_cast<size_t>(frames), 0.0);
  std::atomic<int> next{0};
  int done = 0;  // frames finished, under progressLock
  std::mutex progressLock;
  const auto work = [&]() {
    for (int f = next++; f < frames; f = next++) {
      const int number = f * settings.FRAME_SKIP;
      const std::string laserName = laserImageName(number);
      ProfileRequest request;
      request.stripes = true;
      const FrameProfile frame = processRawFrame(laserName.c_str(), colorImageName(number).c_str(),
                                                 f, frames, settings, readFrameFile, request);
      if (frame.outcome != FrameOutcome::COMPLETE) {
        failures[static_cast<size_t>(f)] =
            frame.fatalError.empty()
                ? "frame " + shownName(laserImageName(number)) + " cannot be read"
                : withoutProgramName(frame.fatalError);
      } else if (frame.points.empty()) {
        failures[static_cast<size_t>(f)] =
            "laser image " + shownName(laserImageName(number)) + " is not a picture it can read";
      }
      if (failures[static_cast<size_t>(f)].empty() && camera != nullptr) {
        failures[static_cast<size_t>(f)] =
            sizeMismatch(*camera, frame.laserWidth, frame.laserHeight, number);
      }
      messages[static_cast<size_t>(f)] = frame.messages;
      if (frame.stripes.size() == frame.points.size() && failures[static_cast<size_t>(f)].empty()) {
        perFrame[static_cast<size_t>(f)] = frameSamples(frame, f, frames, settings, camera,
                                                        &perFrameEdges[static_cast<size_t>(f)]);
        if (camera == nullptr)
          columnLength[static_cast<size_t>(f)] = centreColumnLength(frame, settings);
      }
      // Counted and written under one lock, so that the counts come out in
      // order whichever worker finishes a frame first.
      if (progress) {
        std::lock_guard<std::mutex> hold(progressLock);
        const int finished = ++done;
        if (finished % 20 == 0 || finished == frames)
          std::fprintf(stderr, "quorvellintax-mesh: read %d of %d frames\r%s", finished, frames,
                       finished == frames ? "\n" : "");
      }
    }
  };
  runOnWorkers(std::min<unsigned>(meshWorkerCount(), static_cast<unsigned>(frames)), work);

  // The decoders' diagnostics in frame order, up to the first failure.
  for (int f = 0; f < frames; ++f) {
    std::fputs(messages[static_cast<size_t>(f)].c_str(), stderr);
    if (!failures[static_cast<size_t>(f)].empty()) {
      *error = failures[static_cast<size_t>(f)];
      return false;
    }
  }
  scan->frames = frames;
  scan->rows = frames > 0 ? static_cast<int>(perFrame[0].size()) : 0;
  scan->columnLength = frames > 0 ? columnLength[0] : 0;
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
    const std::vector<RowSample>& samples = perFrame[static_cast<size_t>(f)];
    if (static_cast<int>(samples.size()) != scan->rows) {
      *error = "frame " + shownName(laserImageName(f * settings.FRAME_SKIP)) + " has " +
               std::to_string(samples.size()) + " examined rows, frame " +
               shownName(laserImageName(0)) + " " + std::to_string(scan->rows);
      return false;
    }
    scan->samples.insert(scan->samples.end(), samples.begin(), samples.end());
    if (camera != nullptr) {
      const std::vector<RowEdges>& edges = perFrameEdges[static_cast<size_t>(f)];
      scan->edges.insert(scan->edges.end(), edges.begin(), edges.end());
    }
  }
  return true;
}
