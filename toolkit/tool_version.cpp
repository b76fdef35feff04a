/*
 * Recognises a lone --version and prints the answer through printAnswer, which also handles a
 * failed write.
 */
#include "toolkit/tool_version.h"

#include <cstring>
#include <string>

#include "toolkit/tool_help.h"

bool asksForVersion(int argc, const char* const* argv) {
  return argc == 2 && std::strcmp(argv[1], "--version") == 0;
}

int printVersion(const char* tool) {
  return printAnswer(tool, std::string(tool) + " " + QUORVELLINTAX_VERSION + "\n", "the version");
}
