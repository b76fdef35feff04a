// --help and -h of the synthesiser and the accuracy check: the usage line,
// what the tool does and the options they share, on standard output. The
// options' text is made by the build from synth_options.txt, the same text as
// the manual pages' OPTIONS section.
#ifndef QUORVELLINTAX_TOOLS_SYNTH_SYNTH_HELP_H_
#define QUORVELLINTAX_TOOLS_SYNTH_SYNTH_HELP_H_

#include <cstdio>
#include <cstring>

#include "aids/synth/synth_options.h"
#include "aids/synth/synth_options_help.h"  // generated: SYNTH_OPTIONS_HELP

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
// `about` and the options) on standard output. The exit status: 0, or
// writeFailure, with a message, when standard output cannot be written.
inline int printHelp(const char* program, const char* usageEnd, const char* about,
                     int writeFailure) {
  std::printf("usage: %s %s%s\n\n%s\n\nOptions and settings:\n%s", program, SYNTH_USAGE, usageEnd,
              about, SYNTH_OPTIONS_HELP);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: standard output: cannot write the help\n", program);
    return writeFailure;
  }
  return 0;
}

#endif  // QUORVELLINTAX_TOOLS_SYNTH_SYNTH_HELP_H_
