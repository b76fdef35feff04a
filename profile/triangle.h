// The triangle solver: angle-side-angle to side-angle-side by the law of sines.
// The profile extraction uses it to turn the camera's view angle of the laser
// line into the lit point's signed distance from the rotation axis.
//
// Angles are in degrees. The float and double steps are part of the result:
// the radian values are single precision, each sine is taken in double on
// them, and only the sine of the third angle is rounded to float at once.
#ifndef QUORVELLINTAX_PROFILE_TRIANGLE_H_
#define QUORVELLINTAX_PROFILE_TRIANGLE_H_

#include "scan/degrees.h"

// angleA and angleC lie at the two ends of the known side `side`. On return
// *sideA is the side opposite angleA, *angleB the third angle (opposite
// `side`) and *sideC the side opposite angleC. A null output is neither
// computed nor written. A third angle whose sine is exactly 0 gives half of
// `side` for each requested side.
void ASAtoSAS(float angleA, float side, float angleC, float* sideA, float* angleB, float* sideC);

#endif  // QUORVELLINTAX_PROFILE_TRIANGLE_H_
