// The program's scanner model from a picture column to a point: the frame's
// turn, the camera angle of the column, the law of sines and the height of
// the examined row, in the program's own float and double steps. The
// program places its whole-pixel columns with it; tools that find the
// stripe's centre between pixels place fractional columns with the same
// steps, so a whole column gives the program's bits.
#ifndef QUORVELLINTAX_PROFILE_COLUMN_POINT_H_
#define QUORVELLINTAX_PROFILE_COLUMN_POINT_H_

#include <cstddef>

#include "scan/scan_settings.h"

// What the points of one frame share: its turn and its picture's size.
struct FrameModel {
  double sinTheta, cosTheta;  // of the frame's turn angle
  float width;                // the laser image's width, in float
  int rowCount;               // examined rows of the frame
  double halfVfov;            // ScanSettings::halfVfovAngle
};

// The model of frame frameIndex of frameCount whose laser image is
// laserWidth wide and has rowCount examined rows.
FrameModel frameModel(size_t laserWidth, int rowCount, int frameIndex, int frameCount,
                      const ScanSettings& settings);

struct ColumnPoint {
  float x, y, z;  // CAMERA_DISTANCE's unit; z grows downwards
};

// The point of a (fractional) column in examined row `row` (0 .. rowCount -
// 1): the camera angle (0.5 - column / width) * CAMERA_HFOV in float, rho by
// ASAtoSAS, x = rho sin theta, y = rho cos theta in double rounded to float,
// and the row's height.
ColumnPoint columnPoint(const FrameModel& frame, const ScanSettings& settings, float column,
                        int row);

#endif  // QUORVELLINTAX_PROFILE_COLUMN_POINT_H_
