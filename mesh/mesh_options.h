// The command line of quorvellintax-mesh: its options (mesh_options.txt, the
// text of its --help and manual page) and the program's eight settings, all
// or none.
#ifndef QUORVELLINTAX_TOOLS_MESH_MESH_OPTIONS_H_
#define QUORVELLINTAX_TOOLS_MESH_MESH_OPTIONS_H_

#include <string>

#include "mesh/mesh_files.h"
#include "scan/scan_settings.h"

constexpr const char* MESH_USAGE =
    "[--output FILE] [--format ply|ply-ascii|stl|obj] [--points] [--strict] [--calibration FILE] "
    "[HFOV DISTANCE LASER_OFFSET HORIZ_AVG VERT_AVG FRAME_SKIP POINT_SKIP ORIENTATION]";

struct MeshOptions {
  ScanSettings settings = defaultScanSettings();
  std::string output;  // empty: standard output
  MeshFormat format = MeshFormat::PLY_BINARY;
  bool pointsOnly = false;
  bool strict = false;      // a laser image the decoder warns about refuses the scan
  std::string calibration;  // the camera file that places the points; empty: the program's model
  bool help = false;
};

// What an output file name's extension says of its format: the extension
// is what follows the last dot of the name's last part, in any case
// (.ply, .stl, .obj are formats written). A last part without a dot, or
// whose only dots begin it (".ply", a hidden file's name), has none.
enum class NameFormat { kNoExtension, kOtherExtension, kFormat };
// *format is set for kFormat only.
NameFormat formatOfFileName(const std::string& name, MeshFormat* format);

// False, with the reason in *error, for a bad command line: an unknown
// option, a missing value, an option given twice that takes a file, an
// unknown format, an output name whose extension is not a format written
// (without --format), a format other than PLY with --points, a settings count
// other than 0 or 8, or a setting refused as the program refuses it.
bool parseMeshOptions(int argc, const char* const* argv, MeshOptions* options, std::string* error);

#endif  // QUORVELLINTAX_TOOLS_MESH_MESH_OPTIONS_H_
