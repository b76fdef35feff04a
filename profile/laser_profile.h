// Laser profile extraction: one frame's laser and color image become its
// profile, one point per examined image row (row r stands for image row
// r * POINT_SKIP), with x, y, z in CAMERA_DISTANCE's unit and the color
// image's channels at the laser pixel divided by 4.
//
// Both pictures are looked at row by row as they are decoded, so neither is
// held in memory whole: the laser image's examined rows go straight into the
// column search, and the color image gives each row's colour at its column
// (readJPEG computes just those pixels from its coefficients where it can).
#ifndef QUORVELLINTAX_PROFILE_LASER_PROFILE_H_
#define QUORVELLINTAX_PROFILE_LASER_PROFILE_H_

#include <functional>
#include <string>
#include <vector>

#include "image/jpeg.h"
#include "profile/stripe.h"
#include "scan/profile_point.h"
#include "scan/scan_settings.h"

// How a frame's extraction ended.
enum class FrameOutcome {
  COMPLETE,            // points for every examined row (none if the laser image was refused)
  RUN_FAILURE,         // the run cannot go on: a fatal decoder error, an unreadable laser image
  SHORT_OF_RESOURCES,  // no memory or file descriptor to spare; another try may succeed
  CANCELLED,           // the reader's cancel flag was raised
};

// One frame's profile.
struct FrameProfile {
  FrameOutcome outcome = FrameOutcome::COMPLETE;
  std::vector<ProfilePoint> points;  // one per examined row; none unless COMPLETE
  std::string messages;            // the loaders' diagnostics and the colour-size warning, in order
  std::string fatalError;          // why a frame did not complete, one line without a line feed
  std::vector<StripeRow> stripes;  // one per examined row when asked for, else none
  size_t laserWidth = 0, laserHeight = 0;  // the laser image's size; 0 if it did not load
};

// What a caller asks for beyond the points.
struct ProfileRequest {
  bool stripes = false;  // each examined row's stripe (findStripe) in FrameProfile::stripes
  // The color image is not read at all (for callers that use no colour):
  // the points get colour 0, as with a missing color image, but without its
  // loader's message.
  bool skipColor = false;
  // With stripes: a dark row's stripe whole only beside a lit row; any other
  // dark row gets its column and lit (false) alone, the rest of its
  // StripeRow left at the defaults. The lit rows and their neighbours are
  // the same, found sooner.
  bool bareDarkRows = false;
};

// Decodes one picture into a sink, as readJPEG does. A run reads frame files
// (readFrameFile); a caller may hand over rows from elsewhere, or lower the
// pixel limit.
using PictureReader = std::function<JPEGOutcome(const char* name, JPEGRowSink* sink,
                                                std::string* log, std::string* fatalError)>;

// readJPEG on the named file with the frame pixel limit, JPEG::MAX_PIXELS.
JPEGOutcome readFrameFile(const char* name, JPEGRowSink* sink, std::string* log,
                          std::string* fatalError);

// The profile of the frame whose laser and color images are laserName and
// colorName. frameIndex is the frame's position in the run (0 .. frameCount
// - 1), which sets its turn angle. Reads the laser image, then the color
// image (both reads always run; their loaders report their own failures). A
// laser image that fails to load gives no points. A color image that loaded
// but differs in size from the laser image gets one warning line; a point
// outside the color image gets colour 0.
//
// A fatal decoder error in either image, or a laser image that exists but
// cannot be read, ends the frame at once (the color image is then not read):
// RUN_FAILURE, no points, and the reason in fatalError for the caller to
// report. A color image that cannot be read gives colour 0, as a missing one
// does. Running out of memory or file descriptors ends the frame as
// SHORT_OF_RESOURCES, never as missing points or colours.
//
// With request.stripes, each examined row's stripe is found as its row is
// decoded: stripes has one entry per point (none when there are no points).
FrameProfile processRawFrame(const char* laserName, const char* colorName, int frameIndex,
                             int frameCount, const ScanSettings& settings,
                             const PictureReader& read = readFrameFile,
                             const ProfileRequest& request = {});

#endif  // QUORVELLINTAX_PROFILE_LASER_PROFILE_H_
