// The data of a binary PLY file, binary_little_endian or binary_big_endian:
// the items of each element back to back, each value in its type's size,
// a list as its count followed by its items; nothing after the last item.
#ifndef QUORVELLINTAX_TOOLS_PLY_PLY_BINARY_H_
#define QUORVELLINTAX_TOOLS_PLY_PLY_BINARY_H_

#include "preview/ply/ply_fault.h"
#include "preview/ply/ply_header.h"
#include "preview/ply/ply_limits.h"
#include "preview/ply/ply_source.h"
#include "preview/ply/point_cloud.h"

// Reads the data after `header` from `source`, with the most significant
// byte of each value first when `bigEndian`, appending each vertex to
// cloud->points and each face's triangles to cloud->triangles; false with the
// fault in *error.
bool readBinaryData(const PlyHeader& header, const PlyLimits& limits, bool bigEndian,
                    PlySource* source, PointCloud* cloud, PlyError* error);

#endif  // QUORVELLINTAX_TOOLS_PLY_PLY_BINARY_H_
