/*
 * Writes output through a temporary file beside the target, which takes the target's name only
 * once it is fully written. open creates the temporary, the caller writes through file, and commit
 * flushes, closes and renames it. An empty name selects standard output and involves no temporary.
 * Until commit succeeds, discard, which the destructor also runs, removes what was written.
 */
#include "tools/mesh/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "scan/message_text.h"

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
  // An empty temporary means standard output, a failed mkstemp or a finished commit, so stdout
  // stays open and a second call does nothing.
  if (temporary.empty()) return;
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  unlink(temporary.c_str());
  temporary.clear();
}

bool OutputFile::open(const std::string& name, std::string* error) {
  target = name;
  if (name.empty()) {
    file = stdout;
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
  // mkstemp makes the file for its owner alone; the mesh gets the mode a new
  // file of the user's gets.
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

bool OutputFile::commit(std::string* error) {
  const std::string shown = target.empty() ? "standard output" : shownName(target);
  if (target.empty()) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      *error = shown + ": cannot write the mesh";
      return false;
    }
    return true;
  }
  // fsync comes before the rename so that the target's name does not move to data still waiting to
  // reach the disk.
  const bool written = std::fflush(file) == 0 && !std::ferror(file) && fsync(fileno(file)) == 0;
  const int writeErrno = errno;
  const bool closed = std::fclose(file) == 0;
  file = nullptr;
  if (!written || !closed) {
    *error = shown + ": cannot write the mesh: " + std::strerror(written ? errno : writeErrno);
    discard();
    return false;
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    *error = shown + ": cannot put the mesh in place: " + std::strerror(errno);
    discard();
    return false;
  }
  temporary.clear();
  return true;
}
