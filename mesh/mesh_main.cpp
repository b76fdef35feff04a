// quorvellintax-mesh: run in a scan directory with quorvellintax's settings,
// makes a watertight, coloured triangle mesh of the scanned object (or its
// clean cloud alone) and writes it as PLY, STL or OBJ to a file or standard
// output; with --calibration, every point placed by the calibrated camera of
// a camera file instead of the program's model. Options: mesh_options.txt.
//
// Exit status: 0 when the mesh was written, 1 when the scan gives no mesh or
// it cannot be written, 2 for a bad command line.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#ifdef QUORVELLINTAX_MESH_CAMERA_FILE
#include "camera/camera_file.h"
#endif
#include "mesh/camera_placement.h"
#include "mesh/failure_text.h"
#include "mesh/mesh_files.h"
#include "mesh/mesh_options.h"
#include "mesh/mesh_options_help.h"  // generated: MESH_OPTIONS_HELP
#include "mesh/scan_mesh.h"
#include "mesh/scan_samples.h"
#include "scan/frame_count.h"
#include "scan/message_text.h"
#include "toolkit/frame_memory.h"
#include "toolkit/output_file.h"
#include "toolkit/tool_help.h"
#include "toolkit/tool_version.h"

namespace {

const char kProgram[] = "quorvellintax-mesh";

int fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return 1;
}

int printHelp() {
  return printHelpText(
      kProgram,
      std::string("usage: ") + kProgram + " " + MESH_USAGE +
          "\n\n"
          "Run in a scan directory (00000000.jpg, a00000000.jpg, 00000001.jpg, ...) with the\n"
          "settings quorvellintax takes: makes a watertight, coloured triangle mesh of the\n"
          "scanned object from the rows that saw the laser, z up with its base on z = 0,\n"
          "and writes it to standard output or a file. Progress goes to standard error.\n"
          "Exit status 0 when the mesh was written, 1 when the scan gives none or it cannot\n"
          "be written, 2 for a bad command line. Licence: GPL-3.0-or-later (it links CGAL).\n\n"
          "Options and settings:\n" +
          MESH_OPTIONS_HELP);
}

// The placement of the camera file `name` for examined rows pointSkip image
// rows apart. False, with the reason naming the file in *error, for a file
// that cannot be read or is not a camera file, a table frame that is not
// fixed, or an axis out of the camera's view.
bool readPlacement(const std::string& name, int pointSkip, CameraPlacement* placement,
                   std::string* error) {
#ifdef QUORVELLINTAX_MESH_CAMERA_FILE
  ScannerCamera scanner;
  CameraFileNotes notes;
  if (!readCameraFile(name, &scanner, &notes, error)) return false;
  const std::string shown = shownName(name);
  if (!makeCameraPlacement(scanner, pointSkip, name, placement)) {
    *error = "camera file " + shown +
             ": the laser plane lies (nearly) square to the turntable's axis, so it fixes no "
             "table frame";
    return false;
  }
  if (!(cameraColumnLength(*placement) > 0) || !(cameraRowLength(*placement) > 0)) {
    *error = "camera file " + shown +
             ": the turntable's axis, or the laser plane where it meets it, is out of the "
             "camera's view";
    return false;
  }
  return true;
#else
  (void)name;
  (void)pointSkip;
  (void)placement;
  *error = "internal: no camera file reader";
  return false;
#endif
}

}  // namespace

int meshTool(int argc, char** argv) {
  if (asksForVersion(argc, argv)) return printVersion("quorvellintax-mesh");
  MeshOptions options;
  std::string error;
  if (!parseMeshOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "%s: %s\nusage: %s %s\n", kProgram, error.c_str(), kProgram, MESH_USAGE);
    return 2;
  }
  if (options.help) return printHelp();
#ifndef QUORVELLINTAX_MESH_CAMERA_FILE
  if (!options.calibration.empty()) {
    std::fprintf(stderr,
                 "%s: --calibration needs the camera file reader, which this build leaves out "
                 "(built without OpenCV)\n",
                 kProgram);
    return 2;
  }
#endif

  // The camera file, then the output: neither a bad camera file nor an
  // unwritable place reads any frame.
  CameraPlacement placement;
  const bool byCamera = !options.calibration.empty();
  if (byCamera &&
      !readPlacement(options.calibration, options.settings.POINT_SKIP, &placement, &error)) {
    return fail(error);
  }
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
  if (!readScanSamples(options.settings, frames, true, &scan, &error,
                       byCamera ? &placement : nullptr, options.strict)) {
    return fail(error);
  }

  TriangleMesh mesh;
  MeshReport report;
  if (!meshFromSamples(scan, options.settings, &mesh, &report, &error)) return fail(error);
  // The grid saw the program's turn; a table that turned the other way gave
  // it the object's mirror image.
  if (byCamera && placement.table.counterClockwise) mirrorMeshX(&mesh);
  std::fprintf(stderr,
               "%s: %zu of %zu rows lit, %zu grid points, %zu vertices, %zu faces, %zu holes "
               "closed\n",
               kProgram, report.litSamples, scan.samples.size(), report.gridVertices,
               mesh.vertices.size(), mesh.faces.size(), report.closing.filledHoles);

  if (!writeMesh(mesh, options.format, options.pointsOnly, output.stream())) {
    return fail(output.writeError("the mesh"));
  }
  if (!output.commit(&error, "the mesh")) return fail(error);
  return 0;
}

// Nothing thrown ends the tool by an abort: short of memory anywhere, or
// any other failure of the libraries below it, the run is refused, and the
// output's temporary file is removed on the way out.
int main(int argc, char** argv) {
  keepFreedFrameMemory();
  try {
    return meshTool(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: not enough memory for the mesh\n", kProgram);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s: cannot make the mesh: %s\n", kProgram,
                 failureText(failure.what()).c_str());
  }
  return 1;
}
