#include "toolkit/tool_help.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int printHelpText(const char* tool, const std::string& text) {
  return printAnswer(tool, text, "the help text");
}

int printAnswer(const char* tool, const std::string& text, const char* what) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // The flush, even after a failed write: the text must not stay in the
  // buffer to be written, or fail again, at exit.
  const bool flushed = std::fflush(stdout) == 0;
  if (written && flushed && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "%s: cannot write %s: %s\n", tool, what,
               std::strerror(errno != 0 ? errno : EIO));
  return HELP_WRITE_FAILED;
}
