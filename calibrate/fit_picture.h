// The picture of a fit: the box's points as the start settings place them
// (red) and as the fitted ones do (green), beside the box's outline (white)
// at its fitted place, drawn by the preview's renderer (front, side and top
// view) above a legend of the three colours, into a PNG file, which appears
// whole or not at all.
#ifndef QUORVELLINTAX_TOOLS_CALIBRATE_FIT_PICTURE_H_
#define QUORVELLINTAX_TOOLS_CALIBRATE_FIT_PICTURE_H_

#include <string>

#include "calibrate/box_fit.h"

// False, with a one-line message naming the file in *error, when it cannot
// be written.
bool writeFitPicture(const std::string& path, const FitProblem& problem, const BoxFit& fit,
                     const Geometry& start, std::string* error);

#endif  // QUORVELLINTAX_TOOLS_CALIBRATE_FIT_PICTURE_H_
