// The names of a frame's two image files, from its frame number: the laser
// image "%08d.jpg" and the color image "a%08d.jpg", in the working directory.
// Frame i of a run has the number i * FRAME_SKIP.
#ifndef QUORVELLINTAX_SCAN_FRAME_NAMES_H_
#define QUORVELLINTAX_SCAN_FRAME_NAMES_H_

#include <string>

std::string laserImageName(int frameNumber);
std::string colorImageName(int frameNumber);

#endif  // QUORVELLINTAX_SCAN_FRAME_NAMES_H_
