/*
 * Writes a PLY header as two fixed texts around the one line that varies, the vertex count.
 */
#include "output/ply_header.h"

namespace {

const char kHeaderStart[] =
    "ply\n"
    "format ascii 1.0\n"
    "comment Made with Quorvellintax!\n";
// Follows the element line, whose properties these are; their order is the order of values in a
// vertex line.
const char kHeaderEnd[] =
    "property float x\n"
    "property float y\n"
    "property float z\n"
    "property float nx\n"
    "property float ny\n"
    "property float nz\n"
    "property uchar red\n"
    "property uchar green\n"
    "property uchar blue\n"
    "end_header\n";

}  // namespace

void writePlyHeader(long long vertices, FILE* out) {
  std::fputs(kHeaderStart, out);
  std::fprintf(out, "element vertex %lld\n", vertices);
  std::fputs(kHeaderEnd, out);
}
