#include "toolkit/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "scan/message_text.h"

OutputFile::~OutputFile() {
  discard();
  if (direct && file != nullptr && file != stdout) std::fclose(file);
}

void OutputFile::discard() {
  if (temporary.empty()) return;
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  unlink(temporary.c_str());
  temporary.clear();
}

bool OutputFile::open(const std::string& name, std::string* error) {
  target = name;
  if (name.empty()) {
    direct = true;
    file = stdout;
    return true;
  }
  struct stat existing;
  if (stat(name.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    if (S_ISDIR(existing.st_mode)) {
      *error = shownName(name) + ": cannot write a file there: " + std::strerror(EISDIR);
      return false;
    }
    direct = true;
    file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) {
      *error = shownName(name) + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }
  std::string pattern = name + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int descriptor = mkstemp(buffer.data());
  if (descriptor < 0) {
    *error = shownName(name) + ": cannot write a file there: " + std::strerror(errno);
    return false;
  }
  temporary = buffer.data();
  // mkstemp makes the file for its owner alone; the result gets the mode a
  // new file of the user's gets.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
  file = fdopen(descriptor, "wb");
  if (file == nullptr) {
    close(descriptor);
    *error = shownName(name) + ": " + std::strerror(errno);
    discard();
    return false;
  }
  return true;
}

bool OutputFile::commit(std::string* error, const char* what) {
  const std::string shown = target.empty() ? "standard output" : shownName(target);
  if (direct) {
    const bool written = std::fflush(file) == 0 && !std::ferror(file);
    const int writeErrno = errno;
    bool closed = true;
    if (file != stdout) closed = std::fclose(file) == 0;
    file = nullptr;
    if (!written || !closed) {
      *error =
          shown + ": cannot write " + what + ": " + std::strerror(written ? errno : writeErrno);
      return false;
    }
    return true;
  }
  const bool written = std::fflush(file) == 0 && !std::ferror(file) && fsync(fileno(file)) == 0;
  const int writeErrno = errno;
  const bool closed = std::fclose(file) == 0;
  file = nullptr;
  if (!written || !closed) {
    *error = shown + ": cannot write " + what + ": " + std::strerror(written ? errno : writeErrno);
    discard();
    return false;
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    *error = shown + ": cannot put " + what + " in place: " + std::strerror(errno);
    discard();
    return false;
  }
  temporary.clear();
  return true;
}
