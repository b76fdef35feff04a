// quorvellintax: turns the numbered laser and color frames of a turntable scan
// in the working directory into a coloured point cloud, written as an ASCII
// PLY file on standard output.
#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/discovery.h"
#include "app/frame_loop.h"
#include "scan/parse_settings.h"
#include "scan/settings_check.h"
#include "toolkit/frame_memory.h"
#include "toolkit/option_name.h"
#include "toolkit/run_budget.h"
#include "toolkit/tool_help.h"
#include "toolkit/tool_version.h"

namespace {

const char kUsage[] =
    "usage: quorvellintax [HFOV DISTANCE LASER_OFFSET HORIZ_AVG VERT_AVG FRAME_SKIP POINT_SKIP "
    "ORIENTATION]\n"
    "\n"
    "Run in a scan directory (00000000.jpg, a00000000.jpg, 00000001.jpg, ...); writes the\n"
    "point cloud as an ASCII PLY file on standard output, progress on standard error.\n"
    "\n"
    "  HFOV          camera's horizontal field of view, degrees (default 50)\n"
    "  DISTANCE      camera to turntable axis; the cloud's length unit (default 0.3)\n"
    "  LASER_OFFSET  angle at the axis between camera line and laser plane, degrees (45)\n"
    "  HORIZ_AVG     consecutive frames averaged into one point, at least 1 (2)\n"
    "  VERT_AVG      consecutive examined rows averaged into one point, at least 1 (2)\n"
    "  FRAME_SKIP    step between the numbers of consecutive frame files, at least 1 (1)\n"
    "  POINT_SKIP    step between the examined image rows, at least 1 (1)\n"
    "  ORIENTATION   90 for a camera turned a quarter turn (HFOV is then the vertical\n"
    "                field of view), anything else for an upright camera\n"
    "\n"
    "No arguments: the defaults. Exit status: 0 cloud written, 1 run stopped, 2 bad setting.\n"
    "See quorvellintax(1).\n";

static_assert(HELP_WRITE_FAILED == EXIT_RUN_FAILED, "a help not written is a run stopped");

// The first line of the help: the usage line.
std::string usageLine() { return std::string(kUsage, std::strchr(kUsage, '\n')); }

// What the command line leaves out, one line each without "quorvellintax: "
// or the line's end: an argument count that is not a scan's, or settings no
// scanner can have (the run goes on with them as read).
std::vector<std::string> settingsNotes(int argc, const char* const* argv,
                                       const ScanSettings& settings) {
  std::vector<std::string> notes;
  if (argc == 1) return notes;
  if (argc != 9) {
    const int given = argc - 1;
    std::string note = std::to_string(given) + (given == 1 ? " argument" : " arguments") +
                       ", not 0 or 8, so the settings are the defaults";
    for (int i = 1; i < argc; ++i) {
      if (isOptionName(argv[i]) && argv[i][1] != '-') {
        note += "; there are no options: the cloud goes to standard output";
        break;
      }
    }
    notes.push_back(note + "; " + usageLine());
    return notes;
  }
  char read[48];
  for (const SettingsProblem& problem : settingsProblems(argv, settings)) {
    if (problem.upright) {
      notes.push_back(problem.reason);
    } else {
      std::snprintf(read, sizeof read, " (read as %g)", problem.valueRead);
      notes.push_back(problem.reason + read);
    }
  }
  return notes;
}

void writeNotes(const std::vector<std::string>& notes) {
  for (const std::string& note : notes) std::fprintf(stderr, "quorvellintax: %s\n", note.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // A lone --help or --version is a question, not a scan with the defaults.
  // Either fails with EXIT_RUN_FAILED, saying why, when standard output
  // cannot take the text.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    return printHelpText("quorvellintax", kUsage);
  }
  if (asksForVersion(argc, argv)) return printVersion("quorvellintax");
  // With standard output closed, the first frame opened would take its
  // descriptor; say so before any work.
  if (fcntl(1, F_GETFD) == -1) {
    std::fputs("quorvellintax: standard output is closed\n", stderr);
    return EXIT_RUN_FAILED;
  }
  keepFreedFrameMemory();
  const ParsedSettings parsed = parseSettings(argc, argv);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "quorvellintax: %s\n", parsed.error.c_str());
    return EXIT_BAD_SETTING;
  }
  // The run's own lines come first, unchanged; what it leaves out follows
  // them at the end.
  std::vector<std::string> notes = settingsNotes(argc, argv, parsed.settings);
  const int frames = discoverFrames(parsed.settings.FRAME_SKIP);
  if (frames < 0) {
    writeNotes(notes);
    return EXIT_RUN_FAILED;
  }
  const std::string scanNote = shortScanNote(frames, parsed.settings.FRAME_SKIP);
  if (!scanNote.empty()) notes.push_back(scanNote);
  const int status =
      runFrames(parsed.settings, frames, makeRunBudget(currentMachineLimits(), frames));
  writeNotes(notes);
  return status;
}
