// Reading a scan for the mesh: every frame's examined rows through the
// program's own profile extraction (processRawFrame) with each row's stripe,
// on as many worker threads as the run budget gives, into the samples the
// grid is made of: the rows that the stripe test finds lit, each placed at
// the stripe's centre between pixels by the program's model (columnPoint),
// or by the scanner's real camera (camera_placement.h) where one is given.
#ifndef QUORVELLINTAX_TOOLS_MESH_SCAN_SAMPLES_H_
#define QUORVELLINTAX_TOOLS_MESH_SCAN_SAMPLES_H_

#include <string>

#include "mesh/camera_placement.h"
#include "mesh/row_sample.h"
#include "scan/scan_settings.h"

// The samples of `frames` frames, placed by `camera` unless it is null.
// False, with the reason in *error, when a frame cannot be read (also alone,
// after running short of memory or descriptors beside other frames), the
// frames differ in their number of rows, a laser image's size is not the
// camera's picture size, the lit rows do not look like a laser line
// (laser_evidence.h), or, with `strict`, the decoder warns about a laser
// image (without it, a warning line names the image). Progress goes to
// standard error when `progress` is set.
bool readScanSamples(const ScanSettings& settings, int frames, bool progress, ScanSamples* scan,
                     std::string* error, const CameraPlacement* camera = nullptr,
                     bool strict = false);

#endif  // QUORVELLINTAX_TOOLS_MESH_SCAN_SAMPLES_H_
