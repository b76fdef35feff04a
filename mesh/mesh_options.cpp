/*
 * Turns the mesh tool's command line into MeshOptions in one pass from left to right. Named
 * options are stored as they are met, and every other argument is kept in order and handed to
 * scannerSettings at the end. Checks that depend on more than one option wait until the loop is
 * over, so the order of the options does not matter to them. On failure *options may already be
 * partly filled.
 */
#include "mesh/mesh_options.h"

#include <vector>

#include "scan/message_text.h"
#include "toolkit/option_name.h"
#include "toolkit/option_numbers.h"

// For "scan.v2/mesh" the last part starts at 8 and the last dot is at 4, so there is no extension.
// An empty name has none either, which leaves *format as it was. "m." has an empty extension and
// counts as kOtherExtension.
NameFormat formatOfFileName(const std::string& name, MeshFormat* format) {
  const size_t slash = name.rfind('/');
  // The last part's leading dots begin its name, not an extension.
  const size_t start = name.find_first_not_of('.', slash == std::string::npos ? 0 : slash + 1);
  const size_t dot = name.rfind('.');
  if (start == std::string::npos || dot == std::string::npos || dot < start) {
    return NameFormat::kNoExtension;
  }
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (extension == "ply") {
    *format = MeshFormat::PLY_BINARY;
    return NameFormat::kFormat;
  }
  // The two names are tested first so that a word meant for --format, such as ply-ascii, is not
  // taken as an extension.
  if ((extension == "stl" || extension == "obj") && parseMeshFormat(extension, format)) {
    return NameFormat::kFormat;
  }
  return NameFormat::kOtherExtension;
}

bool parseMeshOptions(int argc, const char* const* argv, MeshOptions* options, std::string* error) {
  // Laid out like argv, with the program's name in front of the settings.
  std::vector<const char*> settings{argc > 0 ? argv[0] : "quorvellintax-mesh"};
  bool formatGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options->help = true;
      // Later arguments are not looked at, but an error before --help still wins.
      return true;
    }
    if (arg == "--points") {
      options->pointsOnly = true;
      continue;
    }
    if (arg == "--strict") {
      options->strict = true;
      continue;
    }
    if (arg == "--output" || arg == "-o" || arg == "--format" || arg == "--calibration") {
      if (i + 1 >= argc) {
        *error = "option " + arg + " needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like: "-o --strict" names a file "--strict".
      const std::string value = argv[++i];
      if (arg == "--format") {
        if (!parseMeshFormat(value, &options->format)) {
          *error = "unknown format " + quotedText(value) + " (ply, ply-ascii, stl or obj)";
          return false;
        }
        formatGiven = true;
      } else if (arg == "--calibration") {
        if (value.empty()) {
          *error = "option --calibration needs a file name";
          return false;
        }
        // An empty string means not given yet, which works because empty values are refused above.
        if (!options->calibration.empty()) {
          *error = "option --calibration given twice";
          return false;
        }
        options->calibration = value;
      } else {
        if (value.empty()) {
          *error = "option " + arg + " needs a file name";
          return false;
        }
        options->output = value;
      }
      continue;
    }
    if (isOptionName(arg)) {
      *error = "unknown option " + quotedText(arg);
      return false;
    }
    // Keeps argv's own pointer, since arg is gone after this pass of the loop.
    settings.push_back(argv[i]);
  }
  // Without --format the name's extension says the format, and a name that
  // says another (m.xyz) is refused rather than given a PLY file's bytes.
  if (!formatGiven &&
      formatOfFileName(options->output, &options->format) == NameFormat::kOtherExtension) {
    *error = "output " + quotedText(options->output) +
             ": the mesh tool writes .ply, .stl or .obj; give --format to write another name";
    return false;
  }
  // The format is settled by now from either source, so "--points -o m.stl" is refused too.
  if (options->pointsOnly && options->format != MeshFormat::PLY_BINARY &&
      options->format != MeshFormat::PLY_ASCII) {
    *error = "--points writes PLY only";
    return false;
  }
  // A camera file places the points: the settings' geometry is not used.
  return scannerSettings(settings, "quorvellintax-mesh", &options->settings, error,
                         options->calibration.empty());
}
