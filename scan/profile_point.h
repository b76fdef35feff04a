// One point of a frame's profile: what one examined image row gives. The
// profile of a frame is an array of these, one per examined row, top to
// bottom; row r stands for image row r * POINT_SKIP.
#ifndef QUORVELLINTAX_SCAN_PROFILE_POINT_H_
#define QUORVELLINTAX_SCAN_PROFILE_POINT_H_

struct ProfilePoint {
  float x, y, z;              // position, in CAMERA_DISTANCE's unit; z grows downwards
  float red4, green4, blue4;  // the color image's channels at the laser pixel, divided by 4
};

// Six floats, row after row: the same memory as a plain array of floats.
static_assert(sizeof(ProfilePoint) == 6 * sizeof(float), "ProfilePoint is six packed floats");

#endif  // QUORVELLINTAX_SCAN_PROFILE_POINT_H_
