// The program's degree-to-radian factor. Every angle at an interface is in
// degrees; wherever one is turned into radians it is multiplied by this
// float, a shortened pi / 180 (the float nearest 0.01745328, not
// 0.0174532925...), so that the same inputs give the same bits everywhere.
#ifndef QUORVELLINTAX_SCAN_DEGREES_H_
#define QUORVELLINTAX_SCAN_DEGREES_H_

constexpr float DEG_TO_RAD = 0.01745328f;

#endif  // QUORVELLINTAX_SCAN_DEGREES_H_
