#include "calibrate/chessboard_frames.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <system_error>
#include <thread>
#include <utility>

#include "calibrate/chessboard_rows.h"
#include "calibrate/chessboard_track.h"
#include "calibrate/frame_header.h"
#include "calibrate/laser_light.h"
#include "image/jpeg.h"
#include "profile/stripe.h"
#include "scan/frame_count.h"
#include "scan/frame_names.h"
#include "scan/message_text.h"
#include "toolkit/processors.h"

namespace {

// The stripes are taken from the rows within STRIPE_BOARD_SQUARES of the
// board's corners' largest spacing above and below them (beyond its outer
// squares); a tracked frame's color image is read within
// TRACKED_BOARD_SQUARES of its predicted corners, which holds those rows
// wherever the tracking holds.
constexpr double STRIPE_BOARD_SQUARES = 2;
constexpr double TRACKED_BOARD_SQUARES = 3;
// The albedo is never taken below this share of full white: a black pixel
// of the color image would otherwise blow up the laser's light on it.
constexpr double ALBEDO_FLOOR = 0.02;
// The albedo across a stripe is even where its least is at least this share
// of its most, over STRIPE_WINDOW / 2 pixels on each side of the column.
constexpr double EVEN_ALBEDO_SHARE = 0.6;

double luma(const unsigned char* pixel) {
  return 0.299 * pixel[0] + 0.587 * pixel[1] + 0.114 * pixel[2];
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Numbers the corners as the header says: rows reversed where the first row
// and column turn anticlockwise in the picture, then all of them reversed
// (the board's half turn) where its first square is the lighter.
void numberCorners(const cv::Mat& gray, int columns, int rows, std::vector<cv::Point2f>* points) {
  std::vector<cv::Point2f>& p = *points;
  const auto at = [&](int c, int r) -> cv::Point2f& {
    return p[static_cast<size_t>(r * columns + c)];
  };
  const cv::Point2f along = at(1, 0) - at(0, 0), down = at(0, 1) - at(0, 0);
  if (along.x * down.y - along.y * down.x < 0) {
    for (int r = 0; r < rows / 2; ++r) {
      for (int c = 0; c < columns; ++c) std::swap(at(c, r), at(c, rows - 1 - r));
    }
  }
  const auto squareGray = [&](int c, int r) {
    const cv::Point2f centre = (at(c, r) + at(c + 1, r) + at(c, r + 1) + at(c + 1, r + 1)) * 0.25f;
    return grayAround(gray, centre.x, centre.y);
  };
  if (squareGray(0, 0) > squareGray(1, 0)) std::reverse(p.begin(), p.end());
}

// The examined rows (r * pointSkip, below height / pointSkip, as the program
// examines them) of the band: from the band's first to its last.
void examinedRows(RowBand band, int height, int pointSkip, int* first, int* last) {
  const int top = std::max(band.first, 0), bottom = std::min(band.last, height);
  *first = (top + pointSkip - 1) / pointSkip;
  *last = bottom > top ? std::min((bottom - 1) / pointSkip + 1, height / pointSkip) : *first;
  *last = std::max(*last, *first);
}

// The stripes of the lit examined rows of the band of one frame: the
// program's column and lit test (laserColumn, findStripe), then the centre
// of the laser's own light (laser_light.h) over the albedo, the color
// image's luma over white.
std::vector<BoardStripe> frameStripes(const Image& laser, const Image& color, int pointSkip,
                                      RowBand band) {
  const size_t width = static_cast<size_t>(laser.getWidth());
  int first = 0, last = 0;
  examinedRows(band, laser.getHeight(), pointSkip, &first, &last);
  const FrameStripeRows frame = frameStripeRows(laser, &color, pointSkip, first, last);
  const std::vector<StripeRow>& rows = frame.rows;
  const double share = frame.share;
  std::vector<BoardStripe> samples;
  std::vector<double> levels;
  const int reach = STRIPE_WINDOW + STRIPE_FLANK, evenReach = STRIPE_WINDOW / 2;
  for (int r = first; r < last; ++r) {
    const StripeRow& stripe = rows[static_cast<size_t>(r)];
    if (!stripe.lit) continue;
    const unsigned char* colorRow = color.getRow(r * pointSkip);
    laserLight(laser.getRow(r * pointSkip), colorRow, width, stripe.column, share, &levels);
    const int last = static_cast<int>(width) - 1;
    for (int x = std::max(stripe.column - reach, 0); x <= std::min(stripe.column + reach, last);
         ++x) {
      const double albedo = luma(colorRow + 3 * static_cast<size_t>(x)) / 255;
      levels[static_cast<size_t>(x)] /= std::max(albedo, ALBEDO_FLOOR);
    }
    double least = 1e30, most = 0;
    for (int x = std::max(stripe.column - evenReach, 0);
         x <= std::min(stripe.column + evenReach, last); ++x) {
      const double level = luma(colorRow + 3 * static_cast<size_t>(x));
      least = std::min(least, level);
      most = std::max(most, level);
    }
    BoardStripe sample;
    sample.row = r * pointSkip;
    sample.lit = true;
    sample.centre = findStripeInLevels(levels.data(), width, stripe.column).centre;
    sample.evenAlbedo = most > 0 && least >= EVEN_ALBEDO_SHARE * most;
    samples.push_back(sample);
  }
  return samples;
}

struct FrameResult {
  std::string failure;
  int width = 0, height = 0;
  BoardFrame frame;
};

// A sink that takes no pixel of the picture: the file is read through its
// entropy-coded data, so a file the decoder cannot go on with fails as a full
// read fails, but no row is computed (libjpeg-turbo's coefficients alone,
// where the decoder can take them; a row buffer for where it cannot).
class NoPixelsSink : public JPEGRowSink {
 public:
  bool start(size_t width, size_t height, const char*, std::string*) override {
    this->width = width;
    this->height = height;
    row.assign(width * 3, 0);
    return true;
  }
  bool wants(size_t) const override { return false; }
  unsigned char* rowBuffer(size_t) override { return row.data(); }
  void rowDone(size_t) override {}
  bool onePixelPerRow() const override { return true; }
  size_t wantedColumn(size_t) const override { return SIZE_MAX; }

  size_t width = 0, height = 0;

 private:
  std::vector<unsigned char> row;
};

// Reads a picture without its pixels: its size, or false with the reason a
// full read would give in *why.
bool readWithoutPixels(const std::string& name, int* width, int* height, std::string* why) {
  NoPixelsSink sink;
  std::string log, fatal;
  if (readJPEG(name.c_str(), &sink, JPEG::MAX_PIXELS, &log, &fatal) != JPEGOutcome::LOADED) {
    *why = fatal.empty() ? firstLine(log) : fatal;
    return false;
  }
  *width = static_cast<int>(sink.width);
  *height = static_cast<int>(sink.height);
  return true;
}

// The luma rounded to the nearest level, as the header says. 1000 x the luma
// plus a half, n, is a whole number; where it does not end in 000 the luma is
// at least a thousandth from a half and the doubles' rounding (below 1e-12)
// cannot move it across, so the level is n / 1000, taken as (n / 8) / 125 by
// a multiplication that is exact for every n up to 255500. Where the luma is
// exactly a half, the level is that of pixelLumas' doubles, luma()'s very
// ones from tables. The tests check all 2^24 colours.
unsigned lumaThousandths(const unsigned char* rgb) {
  return 299u * rgb[0] + 587u * rgb[1] + 114u * rgb[2] + 500u;
}
unsigned wholeLevel(unsigned thousandths) { return ((thousandths >> 3) * 33555u) >> 22; }
unsigned char halfLevel(const unsigned char* rgb) {
  double pixelLuma = 0;
  pixelLumas(rgb, 3, 1, &pixelLuma);
  return static_cast<unsigned char>(pixelLuma + 0.5);
}
unsigned char grayLevel(const unsigned char* rgb) {
  const unsigned thousandths = lumaThousandths(rgb), level = wholeLevel(thousandths);
  return level * 1000 == thousandths ? halfLevel(rgb) : static_cast<unsigned char>(level);
}

// The gray levels of the pixels of `box` of the color image into the
// picture-sized *gray (sized, and zero elsewhere, on the first call): each
// row by the whole numbers first, then its lumas of exactly a half again.
void grayPicture(const Image& color, const PixelBox& box, std::vector<unsigned char>* gray) {
  const size_t width = static_cast<size_t>(color.getWidth());
  gray->resize(width * static_cast<size_t>(color.getHeight()));
  for (int y = box.y0; y < box.y1; ++y) {
    const unsigned char* in = color.getRow(y);
    unsigned char* out = gray->data() + static_cast<size_t>(y) * width;
    bool halves = false;
    for (int x = box.x0; x < box.x1; ++x) {
      const unsigned thousandths = lumaThousandths(in + 3 * static_cast<size_t>(x));
      const unsigned level = wholeLevel(thousandths);
      out[x] = static_cast<unsigned char>(level);
      halves |= level * 1000 == thousandths;
    }
    for (int x = box.x0; halves && x < box.x1; ++x) {
      const unsigned char* rgb = in + 3 * static_cast<size_t>(x);
      if (wholeLevel(lumaThousandths(rgb)) * 1000 == lumaThousandths(rgb)) out[x] = halfLevel(rgb);
    }
  }
}

PixelBox wholePicture(const Image& picture) {
  return {0, 0, picture.getWidth(), picture.getHeight()};
}

// How a frame's board is looked for: not at all, or in its color image, with
// OpenCV's quick refusal of a picture without one or (within an arc of the
// turn where the board was found at both ends) tracked from where those
// ends put it, and searched without the refusal where tracking fails.
enum class Search { NONE, CHECKED, TRACKED };

// The rows that the board of `corners` (found or predicted) covers, and
// `squares` of its corners' largest spacing above and below: its outer
// squares, and a margin. A band from 0 where there are no corners.
RowBand boardRows(const std::vector<BoardPixel>& corners, const BoardSize& board, double squares) {
  if (corners.empty()) return RowBand();
  double top = corners[0].v, bottom = top, spacing = 0;
  for (size_t k = 0; k < corners.size(); ++k) {
    top = std::min(top, corners[k].v);
    bottom = std::max(bottom, corners[k].v);
    const size_t column = k % static_cast<size_t>(board.columns);
    const auto distance = [&](size_t other) {
      return std::hypot(corners[other].u - corners[k].u, corners[other].v - corners[k].v);
    };
    if (column + 1 < static_cast<size_t>(board.columns))
      spacing = std::max(spacing, distance(k + 1));
    if (k + static_cast<size_t>(board.columns) < corners.size()) {
      spacing = std::max(spacing, distance(k + static_cast<size_t>(board.columns)));
    }
  }
  const auto row = [](double v) {
    return static_cast<int>(std::min(std::max(v, -1.0), static_cast<double>(INT_MAX / 2)));
  };
  return {std::max(row(std::floor(top - squares * spacing)), 0),
          row(std::ceil(bottom + squares * spacing)) + 1};
}

// One frame. Where the board is searched, the color image is decoded and the
// board searched in it, and the laser image decoded for the stripes where the
// board is found; elsewhere the laser image is only read through (one that
// cannot be read fails the frame either way) and the color image's header
// alone read (a color image counts as there where its header gives the
// laser image's size).
FrameResult readFrame(int index, const ScanSettings& settings, const BoardSize& board,
                      Search search, const std::vector<BoardPixel>& predicted) {
  FrameResult result;
  const int number = index * settings.FRAME_SKIP;
  BoardFrame& frame = result.frame;
  std::unique_ptr<PictureRows> color;
  std::string colorLog;
  const auto readColor = [&](RowBand band) {
    color.reset(new PictureRows(band));
    color->setLog(&colorLog);
    return color->load(colorImageName(number).c_str());
  };
  const RowBand whole = {0, INT_MAX};
  int colorWidth = 0, colorHeight = 0;
  bool colorRead = false;
  if (search != Search::NONE) {
    // A tracked board's color image only where its corners and stripes
    // will be taken from, should the tracking hold.
    PixelBox box;
    RowBand band = whole;
    if (search == Search::TRACKED) {
      box = trackingInput(predicted, board, INT_MAX, INT_MAX);
      band = boardRows(predicted, board, TRACKED_BOARD_SQUARES);
      band = {std::min(band.first, box.y0), std::max(band.last, box.y1)};
    }
    colorRead = readColor(band);
    if (colorRead) {
      colorWidth = color->getWidth();
      colorHeight = color->getHeight();
      std::vector<unsigned char> gray;
      if (search == Search::TRACKED) {
        grayPicture(*color, trackingInput(predicted, board, colorWidth, colorHeight), &gray);
        const cv::Mat picture(colorHeight, colorWidth, CV_8UC1, gray.data());
        frame.found = trackBoardCorners(picture, board, predicted, &frame.corners);
        if (!frame.found) colorRead = readColor(whole);
      }
      if (colorRead && !frame.found) {
        grayPicture(*color, wholePicture(*color), &gray);
        frame.found = findBoardCorners(gray.data(), colorWidth, colorHeight, board, &frame.corners,
                                       search == Search::CHECKED);
      }
    }
  } else {
    // Unused here, so its header alone says whether it is there and of the
    // laser image's size.
    const HeaderSize header = jpegHeaderSize(colorImageName(number));
    colorRead = header.known;
    colorWidth = static_cast<int>(header.width);
    colorHeight = static_cast<int>(header.height);
  }
  const std::string name = laserImageName(number);
  // The stripes are taken from the rows the board can be seen in alone.
  const RowBand stripeRows =
      frame.found ? boardRows(frame.corners, board, STRIPE_BOARD_SQUARES) : RowBand();
  PictureRows laser(stripeRows);
  std::string why;
  bool laserRead = false;
  if (frame.found) {
    std::string log;
    laser.setLog(&log);
    laserRead = laser.load(name.c_str());
    why = laser.getFatalError().empty() ? firstLine(log) : laser.getFatalError();
    result.width = laser.getWidth();
    result.height = laser.getHeight();
  } else {
    laserRead = readWithoutPixels(name, &result.width, &result.height, &why);
  }
  if (!laserRead) {
    result.failure =
        "laser image " + shownName(name) + " cannot be read" + (why.empty() ? "" : ": " + why);
    result.frame = BoardFrame();
    return result;
  }
  frame.withColor = colorRead && colorWidth == result.width && colorHeight == result.height;
  if (!frame.withColor) {
    frame.found = false;
    frame.corners.clear();
  }
  if (frame.found && !color->holds(stripeRows) && !readColor(whole)) {
    frame.found = false;
    frame.corners.clear();
  }
  if (frame.found) frame.stripes = frameStripes(laser, *color, settings.POINT_SKIP, stripeRows);
  return result;
}

FrameResult readFrameOrFail(int index, const ScanSettings& settings, const BoardSize& board,
                            Search search, const std::vector<BoardPixel>& predicted = {}) {
  try {
    return readFrame(index, settings, board, search, predicted);
  } catch (const std::bad_alloc&) {
    FrameResult result;
    result.failure = "laser image " + shownName(laserImageName(index * settings.FRAME_SKIP)) +
                     " cannot be read: out of memory";
    return result;
  } catch (const cv::Exception& e) {
    FrameResult result;
    result.failure = "color image " + shownName(colorImageName(index * settings.FRAME_SKIP)) +
                     ": OpenCV failed: " + firstLine(e.what());
    return result;
  }
}

// The runs of frames, each a run of neighbouring frames and the runs in
// increasing order, on up to one thread per CPU, the calling one among them,
// each taking the next run no one has taken, read by read(run) into
// frames[run's frames]; a run is read to its end, and after a run with a
// failure no thread takes another, so every frame before a failing one has
// been read. Returns the first failing frame, or frames.size().
template <typename Read>
size_t readInOrder(const std::vector<std::vector<int>>& runs, std::vector<FrameResult>* frames,
                   Read read) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  const auto work = [&]() {
    for (size_t k = next++; k < runs.size() && !failed; k = next++) {
      read(runs[k]);
      for (int i : runs[k]) {
        if (!(*frames)[static_cast<size_t>(i)].failure.empty()) failed = true;
      }
    }
  };
  std::vector<std::thread> threads;
  const size_t wanted = std::min(usableProcessorCount(), runs.size());
  try {
    threads.reserve(wanted > 0 ? wanted - 1 : 0);
    for (size_t w = 1; w < wanted; ++w) threads.emplace_back(work);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  work();
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < frames->size(); ++i) {
    if (!(*frames)[i].failure.empty()) return i;
  }
  return frames->size();
}

// The corners a share `along` of the way from `from` to `to`, corner by corner.
std::vector<BoardPixel> carriedOver(const std::vector<BoardPixel>& from,
                                    const std::vector<BoardPixel>& to, double along) {
  std::vector<BoardPixel> corners(std::min(from.size(), to.size()));
  for (size_t k = 0; k < corners.size(); ++k) {
    corners[k].u = from[k].u + along * (to[k].u - from[k].u);
    corners[k].v = from[k].v + along * (to[k].v - from[k].v);
  }
  return corners;
}

// Frames 0 .. count - 1. The board is searched first in every step-th frame
// and the last (the key frames), then in the frames between two key frames
// where either of them shows it; in the others, which lie within an arc of
// the turn where the board was found in neither end frame, it is taken as
// not there. Between a key frame that shows it and one that does not, the
// board is searched frame by frame from the one that shows it until a frame
// where it is not found (the board turning away from the camera, or out of
// the picture), and taken as not there beyond. Between two key frames that
// both show it the corners are tracked from the two ends' corners carried
// over in proportion to the frame's place between them (the board turns a
// few degrees between key frames, and its corners move on nearly straight
// paths), and where that fails the search goes without OpenCV's quick
// refusal, which costs most of a search that finds the board and changes
// nothing where it does. Which frames are searched, and how, depends on the
// key frames' results and the frames' own alone, in a fixed order, so it is
// the same at every CPU count, and so is the first failure in frame order
// (every frame before the first failing key frame is read, and every frame
// of a run between two key frames is read, after a failure too).
std::vector<FrameResult> readFrames(int count, int step, const ScanSettings& settings,
                                    const BoardSize& board) {
  std::vector<FrameResult> frames(static_cast<size_t>(count));
  const auto isKey = [&](int i) { return i % step == 0 || i == count - 1; };
  std::vector<std::vector<int>> keys;
  for (int i = 0; i < count; ++i) {
    if (isKey(i)) keys.push_back({i});
  }
  const size_t firstFailure = readInOrder(keys, &frames, [&](const std::vector<int>& run) {
    frames[static_cast<size_t>(run[0])] = readFrameOrFail(run[0], settings, board, Search::CHECKED);
  });
  const auto shows = [&](int i) { return frames[static_cast<size_t>(i)].frame.found; };
  // A run of its own for each frame between two key frames, but for those
  // between one that shows the board and one that does not: one run, in
  // order from the one that shows it.
  std::vector<std::vector<int>> runs;
  for (size_t k = 0; k + 1 < keys.size(); ++k) {
    const int before = keys[k][0], after = keys[k + 1][0];
    std::vector<int> between;
    for (int i = before + 1; i < after && static_cast<size_t>(i) < firstFailure; ++i) {
      between.push_back(i);
    }
    if (between.empty()) continue;
    if (shows(before) != shows(after)) {
      if (shows(after)) std::reverse(between.begin(), between.end());
      runs.push_back(between);
    } else {
      for (int i : between) runs.push_back({i});
    }
  }
  readInOrder(runs, &frames, [&](const std::vector<int>& run) {
    bool searching = true;
    for (int i : run) {
      FrameResult& frame = frames[static_cast<size_t>(i)];
      const int before = i / step * step, after = std::min(before + step, count - 1);
      if (shows(before) && shows(after)) {
        frame = readFrameOrFail(i, settings, board, Search::TRACKED,
                                carriedOver(frames[static_cast<size_t>(before)].frame.corners,
                                            frames[static_cast<size_t>(after)].frame.corners,
                                            static_cast<double>(i - before) / (after - before)));
        continue;
      }
      searching = searching && (shows(before) || shows(after));
      frame = readFrameOrFail(i, settings, board, searching ? Search::CHECKED : Search::NONE);
      if (!frame.failure.empty() || !frame.frame.found) searching = false;
    }
  });
  return frames;
}

}  // namespace

bool boardEndsDiffer(const BoardSize& board) { return (board.columns + board.rows) % 2 == 1; }

bool findBoardCorners(const unsigned char* gray, int width, int height, const BoardSize& board,
                      std::vector<BoardPixel>* corners, bool quickRefusal) {
  corners->clear();
  // OpenCV's Mat header over the caller's bytes: it only reads them.
  const cv::Mat picture(height, width, CV_8UC1, const_cast<unsigned char*>(gray));
  const cv::Size pattern(board.columns, board.rows);
  const int flags = cv::CALIB_CB_ADAPTIVE_THRESH | cv::CALIB_CB_NORMALIZE_IMAGE |
                    (quickRefusal ? cv::CALIB_CB_FAST_CHECK : 0);
  std::vector<cv::Point2f> points;
  if (width > BOARD_DETECT_WIDTH) {
    cv::Mat half;
    cv::resize(picture, half, cv::Size(width / 2, height / 2), 0, 0, cv::INTER_AREA);
    if (!cv::findChessboardCorners(half, pattern, points, flags)) return false;
    // Pixel k of the half picture covers pixels 2k and 2k + 1.
    for (cv::Point2f& p : points) p = p * 2.0f + cv::Point2f(0.5f, 0.5f);
  } else if (!cv::findChessboardCorners(picture, pattern, points, flags)) {
    return false;
  }
  if (points.size() != static_cast<size_t>(board.columns) * static_cast<size_t>(board.rows)) {
    return false;
  }
  // cornerSubPix on the sharp picture errs by up to a tenth of a pixel
  // with where each edge falls between pixels; a slight blur takes most of
  // that out, and a window of half the corners' spacing takes in the most
  // edge without reaching the next corner.
  refineCorners(picture, cornerRefinement(cornerSpacing(points, board.columns, board.rows)),
                &points);
  numberCorners(picture, board.columns, board.rows, &points);
  for (const cv::Point2f& p : points) corners->push_back({p.x, p.y});
  return true;
}

unsigned char boardGrayLevel(const unsigned char* rgb) { return grayLevel(rgb); }

int boardSearchStep(int frames) { return std::max(1, frames / (360 / BOARD_KEY_TURN_DEG)); }

bool readBoardScan(const ScanSettings& settings, const BoardSize& board, BoardScan* scan,
                   std::string* error, int searchStep) {
  scan->frames.clear();
  const FrameCount count = countScanFrames(settings.FRAME_SKIP);
  if (count.openError != 0) {
    *error = "cannot open laser image " + shownName(count.failedName) + ": " +
             std::strerror(count.openError);
    return false;
  }
  if (count.frames == 0) {
    *error =
        "no frames: there is no laser image " + laserImageName(0) + " in the working directory";
    return false;
  }
  // Every frame's size from its header, before any is decoded.
  const std::string otherSize = frameSizeRefusal(count.frames, settings.FRAME_SKIP);
  if (!otherSize.empty()) {
    *error = otherSize;
    return false;
  }
  std::vector<FrameResult> frames;
  try {
    frames = readFrames(count.frames, searchStep > 0 ? searchStep : boardSearchStep(count.frames),
                        settings, board);
  } catch (const std::bad_alloc&) {
    *error = "out of memory for " + std::to_string(count.frames) + " frames";
    return false;
  }
  for (size_t i = 0; i < frames.size(); ++i) {
    FrameResult& frame = frames[i];
    if (!frame.failure.empty()) {
      *error = frame.failure;
      return false;
    }
    if (i == 0) {
      scan->width = frame.width;
      scan->height = frame.height;
    } else if (frame.width != scan->width || frame.height != scan->height) {
      *error = "laser image " +
               shownName(laserImageName(static_cast<int>(i) * settings.FRAME_SKIP)) + " is " +
               std::to_string(frame.width) + " x " + std::to_string(frame.height) +
               ", the first frame " + std::to_string(scan->width) + " x " +
               std::to_string(scan->height) + ": the frames differ in size";
      return false;
    }
    scan->frames.push_back(std::move(frame.frame));
  }
  if (scan->height / settings.POINT_SKIP == 0) {
    *error = "laser image " + quotedText(laserImageName(0)) + " is " +
             std::to_string(scan->height) +
             " pixels high: POINT_SKIP = " + std::to_string(settings.POINT_SKIP) +
             " leaves it no examined row";
    return false;
  }
  return true;
}
