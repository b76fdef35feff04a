// A tool's --version: asked for alone (`TOOL --version`), it prints the
// tool's name and the project's version on standard output, as quorvellintax
// itself does, and the tool exits without looking at its directory.
#ifndef QUORVELLINTAX_TOOLKIT_TOOL_VERSION_H_
#define QUORVELLINTAX_TOOLKIT_TOOL_VERSION_H_

// Whether the command line is a lone --version.
bool asksForVersion(int argc, const char* const* argv);

// Prints "TOOL VERSION" on standard output: status 0, or 1 with a message
// on standard error when it cannot be written.
int printVersion(const char* tool);

#endif  // QUORVELLINTAX_TOOLKIT_TOOL_VERSION_H_
