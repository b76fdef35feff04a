#include "profile/column_point.h"

#include <cmath>

#include "profile/triangle.h"
#include "scan/degrees.h"

FrameModel frameModel(size_t laserWidth, int rowCount, int frameIndex, int frameCount,
                      const ScanSettings& s) {
  // The frame's turn angle, degrees: the step 360 / frameCount first, in float.
  const float stepDeg = 360.0f / static_cast<float>(frameCount);
  const float thetaDeg = static_cast<float>(frameIndex) * stepDeg;
  const float thetaRad = thetaDeg * DEG_TO_RAD;
  FrameModel frame;
  frame.sinTheta = std::sin(static_cast<double>(thetaRad));
  frame.cosTheta = std::cos(static_cast<double>(thetaRad));
  frame.width = static_cast<float>(static_cast<int>(laserWidth));
  frame.rowCount = rowCount;
  frame.halfVfov = s.halfVfovAngle;
  return frame;
}

ColumnPoint columnPoint(const FrameModel& frame, const ScanSettings& s, float column, int row) {
  // Angle at the camera between the axis and the lit point; positive left
  // of the image centre.
  const float alphaDeg = (0.5f - column / frame.width) * s.CAMERA_HFOV;
  float rho = 0;  // signed distance from the axis, CAMERA_DISTANCE's unit
  ASAtoSAS(alphaDeg, s.CAMERA_DISTANCE, s.LASER_OFFSET, &rho, nullptr, nullptr);

  // Height of the row: 0 at the top row, growing downwards; left to right
  // in double.
  const double z = (frame.halfVfov + frame.halfVfov) * static_cast<double>(s.CAMERA_DISTANCE) *
                   static_cast<double>(static_cast<float>(row)) /
                   static_cast<double>(static_cast<float>(frame.rowCount));

  ColumnPoint point;
  point.x = static_cast<float>(static_cast<double>(rho) * frame.sinTheta);
  point.y = static_cast<float>(static_cast<double>(rho) * frame.cosTheta);
  point.z = static_cast<float>(z);
  return point;
}
