// The data of an ASCII PLY file: one item of an element per line, its values
// as words in the order of the element's properties; blank lines are passed
// over, white space may follow the last item.
#ifndef QUORVELLINTAX_TOOLS_PLY_PLY_ASCII_H_
#define QUORVELLINTAX_TOOLS_PLY_PLY_ASCII_H_

#include <string_view>
#include <vector>

#include "preview/ply/ply_fault.h"
#include "preview/ply/ply_header.h"
#include "preview/ply/point_cloud.h"

// Reads `data`, the bytes after `header`, appending each vertex to
// cloud->points and each face's triangles to cloud->triangles; false with
// the fault in *error.
bool readAsciiData(const PlyHeader& header, std::string_view data, PointCloud* cloud,
                   PlyError* error);

#endif  // QUORVELLINTAX_TOOLS_PLY_PLY_ASCII_H_
