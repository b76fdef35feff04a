// --help and -h of the synthesiser and the accuracy check: the usage line,
// what the tool does and the options they share, on standard output. The
// options' text is made by the build from synth_options.txt, the same text as
// the manual pages' OPTIONS section.
#ifndef QUORVELLINTAX_TOOLS_SYNTH_SYNTH_HELP_H_
#define QUORVELLINTAX_TOOLS_SYNTH_SYNTH_HELP_H_

#include <cstring>
#include <string>

#include "aids/synth/synth_options.h"
#include "aids/synth/synth_options_help.h"  // generated: SYNTH_OPTIONS_HELP
#include "toolkit/tool_help.h"

// True when --help or -h stands where an option or a setting may (not as an
// option's value: "--out -h" names a directory).
inline bool asksForHelp(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    if (std::strncmp(argv[i], "--", 2) == 0) ++i;  // the option's value
  }
  return false;
}

// Prints the help of `program` (usage: program SYNTH_USAGE usageEnd, then
// `about` and the options) on standard output. The exit status: 0, or 1,
// with a message, when standard output cannot be written.
inline int printHelp(const char* program, const char* usageEnd, const char* about) {
  return printHelpText(program, std::string("usage: ") + program + " " + SYNTH_USAGE + usageEnd +
                                    "\n\n" + about + "\n\nOptions and settings:\n" +
                                    SYNTH_OPTIONS_HELP);
}

#endif  // QUORVELLINTAX_TOOLS_SYNTH_SYNTH_HELP_H_
