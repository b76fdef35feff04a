// The tools' PLY reader (the preview and the accuracy check): reads a point
// cloud from an ASCII or a binary (little- or big-endian) PLY file. The vertex
// element's properties are found by name (x y z, optional red green blue);
// a face element's corner list (vertex_indices or vertex_index) gives the
// mesh's triangles; other properties and other elements are read past. The file must be what
// its header says: every declared element present, nothing after the last one.
#ifndef QUORVELLINTAX_TOOLS_PLY_PLY_READER_H_
#define QUORVELLINTAX_TOOLS_PLY_PLY_READER_H_

#include <string>
#include <string_view>

#include "preview/ply/ply_fault.h"
#include "preview/ply/point_cloud.h"

// Parses the bytes of a PLY file into `cloud`. Returns false, with the fault
// and where it is in *error and `cloud` empty, if the bytes are not a
// well-formed PLY file, declare no vertex element with x, y and z, hold a
// coordinate that is not a finite number, or hold no vertex at all.
// Colours: integer channels are clamped to 0..255, floating ones are taken as
// 0..1 and scaled to 0..255; a cloud without colours is white.
bool parsePly(std::string_view bytes, PointCloud* cloud, PlyError* error);

// As above, with the fault's message naming `name` ("NAME: what is wrong")
// in *error.
bool parsePly(const std::string& bytes, const std::string& name, PointCloud* cloud,
              std::string* error);

// Reads the file at `path` and parses it as above; a file that cannot be
// read gives the system's reason.
bool readPly(const std::string& path, PointCloud* cloud, std::string* error);

#endif  // QUORVELLINTAX_TOOLS_PLY_PLY_READER_H_
