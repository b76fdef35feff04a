// The data of an ASCII PLY file: one item of an element per line, its values
// as words in the order of the element's properties; blank lines are passed
// over, white space (no more than the limit) may follow the last item. Read
// line by line from the source, each line no longer than the limit.
#ifndef QUORVELLINTAX_TOOLS_PLY_PLY_ASCII_H_
#define QUORVELLINTAX_TOOLS_PLY_PLY_ASCII_H_

#include "preview/ply/ply_fault.h"
#include "preview/ply/ply_header.h"
#include "preview/ply/ply_limits.h"
#include "preview/ply/ply_source.h"
#include "preview/ply/point_cloud.h"

// Reads the data after `header` from `source`, appending each vertex to
// cloud->points and each face's triangles to cloud->triangles; false with
// the fault in *error.
bool readAsciiData(const PlyHeader& header, const PlyLimits& limits, PlySource* source,
                   PointCloud* cloud, PlyError* error);

#endif  // QUORVELLINTAX_TOOLS_PLY_PLY_ASCII_H_
