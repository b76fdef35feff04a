// The tools' PLY reader (the preview and the accuracy check): reads a point
// cloud from an ASCII or a binary (little- or big-endian) PLY file. The vertex
// element's properties are found by name (x y z, optional red green blue);
// a face element's corner list (vertex_indices or vertex_index) gives the
// mesh's triangles; other properties and other elements are read past. The file must be what
// its header says: every declared element present, nothing after the last one.
// A file or a stream is read as it goes, never held whole, and no further
// than the limits (ply_limits.h) allow.
#ifndef QUORVELLINTAX_TOOLS_PLY_PLY_READER_H_
#define QUORVELLINTAX_TOOLS_PLY_PLY_READER_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "preview/ply/ply_fault.h"
#include "preview/ply/ply_limits.h"
#include "preview/ply/ply_source.h"
#include "preview/ply/point_cloud.h"

// Reads a PLY file from `source` into `cloud`. Returns false, with the fault
// and where it is in *error and `cloud` empty, if the bytes are not a
// well-formed PLY file, declare no vertex element with x, y and z, hold a
// coordinate that is not a finite number, hold no vertex at all, or go past
// the limits; a failed read gives kCannotRead with the system's reason.
// Colours: integer channels are clamped to 0..255, floating ones are taken as
// 0..1 and scaled to 0..255; a cloud without colours is white.
bool readPlySource(PlySource* source, const PlyLimits& limits, PointCloud* cloud, PlyError* error);

// As above, for bytes in memory, with the tools' limits.
bool parsePly(std::string_view bytes, PointCloud* cloud, PlyError* error);

// As above, with the fault's message naming `name` as it stands ("NAME:
// what is wrong") in *error.
bool parsePly(const std::string& bytes, const std::string& name, PointCloud* cloud,
              std::string* error);

// Reads the open stream `file` (standard input, say) from where it stands,
// its messages naming it `name` as it stands ("standard input").
bool readPlyStream(std::FILE* file, const std::string& name, PointCloud* cloud, std::string* error);

// Reads the file at `path`, its messages naming it quoted (quotedText); a
// file that cannot be opened or read gives the system's reason.
bool readPly(const std::string& path, PointCloud* cloud, std::string* error);

#endif  // QUORVELLINTAX_TOOLS_PLY_PLY_READER_H_
