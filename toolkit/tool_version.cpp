#include "toolkit/tool_version.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool asksForVersion(int argc, const char* const* argv) {
  return argc == 2 && std::strcmp(argv[1], "--version") == 0;
}

int printVersion(const char* tool) {
  errno = 0;
  if (std::printf("%s %s\n", tool, QUORVELLINTAX_VERSION) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: cannot write the version: %s\n", tool,
                 std::strerror(errno != 0 ? errno : EIO));
    return 1;
  }
  return 0;
}
