// The scan settings: the scanner's geometry and the averaging and skipping of
// data, as process-wide values. They hold their compiled-in defaults until the
// command line replaces them, and are read-only once frame discovery starts.
//
// Angles are in degrees; CAMERA_DISTANCE is in the length unit of the output.
#ifndef QUORVELLINTAX_APP_SETTINGS_H_
#define QUORVELLINTAX_APP_SETTINGS_H_

#include <string>

extern float CAMERA_HFOV;      // horizontal field of view, degrees (default 50)
extern float CAMERA_VFOV;      // vertical field of view, degrees (derived: 40)
extern float CAMERA_DISTANCE;  // camera to rotation axis (default 0.3)
extern float LASER_OFFSET;  // angle at the axis between camera line and laser plane, degrees (45)
extern int HORIZ_AVG;       // consecutive frames averaged into one output point (2)
extern int VERT_AVG;        // consecutive profile rows averaged into one output point (2)
extern int FRAME_SKIP;      // step between the numbers of consecutive frame files (1)
extern int POINT_SKIP;      // step between the examined image rows (1)

// One field of view from the other: multiplied by 4, then divided by 5, in
// single precision.
inline float deriveFieldOfView(float fov) { return fov * 4 / 5; }

// Takes the settings from exactly eight positional arguments (argc 9):
// horizontal field of view, camera distance, laser offset, HORIZ_AVG,
// VERT_AVG, FRAME_SKIP, POINT_SKIP and the orientation ("90" for a camera
// turned a quarter turn). With any other count it writes "Use default value"
// to standard error and keeps the current values. Numbers convert as atof and
// atol do (longest numeric prefix, 0 without one); integers are clamped to the
// 32-bit range.
//
// Returns false, with a one-line message in *error, when an integer setting is
// below 1; the settings are then not to be used.
bool parseSettings(int argc, const char* const* argv, std::string* error);

#endif  // QUORVELLINTAX_APP_SETTINGS_H_
