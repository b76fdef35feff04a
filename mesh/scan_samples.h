// Reading a scan for the mesh: every frame's examined rows through the
// program's own profile extraction (processRawFrame) with each row's stripe,
// on worker threads, one per CPU the process may run on, into the samples the
// grid is made of: the rows that the stripe test finds lit, each placed at
// the stripe's centre between pixels by the program's model (columnPoint).
#ifndef QUORVELLINTAX_TOOLS_MESH_SCAN_SAMPLES_H_
#define QUORVELLINTAX_TOOLS_MESH_SCAN_SAMPLES_H_

#include <string>

#include "mesh/row_sample.h"
#include "scan/scan_settings.h"

// The samples of `frames` frames. False, with the reason in *error, when a
// frame cannot be read or the frames differ in their number of rows.
// Progress goes to standard error when `progress` is set.
bool readScanSamples(const ScanSettings& settings, int frames, bool progress, ScanSamples* scan,
                     std::string* error);

#endif  // QUORVELLINTAX_TOOLS_MESH_SCAN_SAMPLES_H_
