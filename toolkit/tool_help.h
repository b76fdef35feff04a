// A tool's --help: its text written whole on standard output, or, when
// standard output cannot take it (a full disk, a closed pipe), one line on
// standard error with the system's reason and the failure status, so that a
// help that was not written never passes for one that was.
#ifndef QUORVELLINTAX_TOOLKIT_TOOL_HELP_H_
#define QUORVELLINTAX_TOOLKIT_TOOL_HELP_H_

#include <string>

// The status of a help, or of a version, that could not be written.
constexpr int HELP_WRITE_FAILED = 1;

// Writes `text` on standard output and flushes it: 0, or HELP_WRITE_FAILED
// after "TOOL: cannot write the help text: REASON" on standard error.
int printHelpText(const char* tool, const std::string& text);

// The same for any answer: "TOOL: cannot write WHAT: REASON" on failure.
int printAnswer(const char* tool, const std::string& text, const char* what);

#endif  // QUORVELLINTAX_TOOLKIT_TOOL_HELP_H_
