// The preview's work once its command line is read: the cloud read from a
// PLY file or standard input, drawn, and written as a PNG picture, with the
// messages on standard error (each a line beginning with the tool's name)
// and the exit status: 0 when the picture is written, 1 when it is not.
#ifndef QUORVELLINTAX_TOOLS_PREVIEW_PREVIEW_RUN_H_
#define QUORVELLINTAX_TOOLS_PREVIEW_PREVIEW_RUN_H_

#include <string>

#include "preview/renderer.h"

// Draws the cloud in `input` ("-" for standard input) to the picture
// `output`. A cloud that cannot be read, a picture that cannot be written,
// or too little memory for either leaves no picture and returns 1; faces
// drawn as their corners for want of budget are told of.
int runPreview(const std::string& input, const std::string& output, const PreviewOptions& options);

#endif  // QUORVELLINTAX_TOOLS_PREVIEW_PREVIEW_RUN_H_
