// quorvellintax-mesh: run in a scan directory with quorvellintax's settings,
// makes a watertight, coloured triangle mesh of the scanned object (or its
// clean cloud alone) and writes it as PLY, STL or OBJ to a file or standard
// output. Options: mesh_options.txt.
//
// Exit status: 0 when the mesh was written, 1 when the scan gives no mesh or
// it cannot be written, 2 for a bad command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "mesh/mesh_files.h"
#include "mesh/mesh_options.h"
#include "mesh/mesh_options_help.h"  // generated: MESH_OPTIONS_HELP
#include "mesh/scan_mesh.h"
#include "mesh/scan_samples.h"
#include "scan/frame_count.h"
#include "toolkit/output_file.h"

namespace {

const char kProgram[] = "quorvellintax-mesh";

int fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return 1;
}

int printHelp() {
  std::printf(
      "usage: %s %s\n\n"
      "Run in a scan directory (00000000.jpg, a00000000.jpg, 00000001.jpg, ...) with the\n"
      "settings quorvellintax takes: makes a watertight, coloured triangle mesh of the\n"
      "scanned object from the rows that saw the laser, z up with its base on z = 0,\n"
      "and writes it to standard output or a file. Progress goes to standard error.\n"
      "Exit status 0 when the mesh was written, 1 when the scan gives none or it cannot\n"
      "be written, 2 for a bad command line. Licence: GPL-3.0-or-later (it links CGAL).\n\n"
      "Options and settings:\n%s",
      kProgram, MESH_USAGE, MESH_OPTIONS_HELP);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: standard output: cannot write the help\n", kProgram);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  MeshOptions options;
  std::string error;
  if (!parseMeshOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "%s: %s\nusage: %s %s\n", kProgram, error.c_str(), kProgram, MESH_USAGE);
    return 2;
  }
  if (options.help) return printHelp();

  // The output first: an unwritable place fails before any frame is read.
  OutputFile output;
  if (!output.open(options.output, &error)) return fail(error);

  const FrameCount counted = countScanFrames(options.settings.FRAME_SKIP);
  if (counted.openError != 0) {
    return fail("cannot open laser image " + counted.failedName + ": " +
                std::strerror(counted.openError));
  }
  const int frames = counted.frames;
  if (frames == 0) {
    return fail("no frames: laser image 00000000.jpg is not in the working directory");
  }
  if (frames < 3) {
    return fail("a scan of " + std::to_string(frames) + (frames == 1 ? " frame" : " frames") +
                " is too short; a mesh needs at least 3");
  }
  std::fprintf(stderr, "%s: reading %d frames\n", kProgram, frames);
  ScanSamples scan;
  if (!readScanSamples(options.settings, frames, true, &scan, &error)) return fail(error);

  TriangleMesh mesh;
  MeshReport report;
  if (!meshFromSamples(scan, options.settings, &mesh, &report, &error)) return fail(error);
  std::fprintf(stderr,
               "%s: %zu of %zu rows lit, %zu grid points, %zu vertices, %zu faces, %zu holes "
               "closed\n",
               kProgram, report.litSamples, scan.samples.size(), report.gridVertices,
               mesh.vertices.size(), mesh.faces.size(), report.closing.filledHoles);

  if (!writeMesh(mesh, options.format, options.pointsOnly, output.stream())) {
    return fail((options.output.empty() ? std::string("standard output") : options.output) +
                ": cannot write the mesh");
  }
  if (!output.commit(&error, "the mesh")) return fail(error);
  return 0;
}
