// The camera file: a calibrated scanner (scanner_camera.h) as OpenCV's
// FileStorage YAML, the form OpenCV's own calibration tools write and read:
// camera_matrix, distortion_coefficients (k1 k2 p1 p2 k3), image_width,
// image_height, axis_point, axis_direction, laser_normal, laser_offset, unit,
// and the calibration's reprojection_rms and frames_used. Written by
// quorvellintax-calibrate --chessboard, read by the tools that place points
// with it.
#ifndef QUORVELLINTAX_CAMERA_CAMERA_FILE_H_
#define QUORVELLINTAX_CAMERA_CAMERA_FILE_H_

#include <string>

#include "camera/scanner_camera.h"

// What the calibration says of itself, kept in the file for the reader.
struct CameraFileNotes {
  double reprojectionRms = -1;  // pixels; -1 where not known
  int framesUsed = 0;
};

// The file's text. The numbers are written with 17 significant digits, so
// that reading them back gives the same doubles.
std::string cameraFileText(const ScannerCamera& scanner, const CameraFileNotes& notes);

// Reads a camera file. False, with a one-line reason naming the file in
// *error, when it cannot be read, is not a camera file (a key missing or of
// the wrong shape), or holds values no camera can have (a focal length or
// picture size not above 0, a value not finite, an axis direction or laser
// normal of no length). Directions are returned of unit length.
bool readCameraFile(const std::string& name, ScannerCamera* scanner, CameraFileNotes* notes,
                    std::string* error);

#endif  // QUORVELLINTAX_CAMERA_CAMERA_FILE_H_
