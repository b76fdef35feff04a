#include "aids/synth/scan_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "scan/message_text.h"
#include "toolkit/temporary_names.h"

namespace {

// The name without the slashes it ends with ("/" stays "/").
std::string withoutEndSlashes(const std::string& name) {
  size_t end = name.size();
  while (end > 1 && name[end - 1] == '/') --end;
  return name.substr(0, end);
}

// The last part of a name without end slashes.
std::string lastPart(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool isEmptyDirectory(const std::string& name) {
  std::error_code failure;
  std::filesystem::directory_iterator entries(name, failure);
  return !failure && entries == std::filesystem::directory_iterator();
}

// mkdtemp on "pattern" + "XXXXXX"; the name made, or "" with errno set.
std::string makeTemporaryDirectory(const std::string& pattern) {
  std::vector<char> buffer(pattern.begin(), pattern.end());
  for (int i = 0; i < 6; ++i) buffer.push_back('X');
  buffer.push_back('\0');
  return mkdtemp(buffer.data()) != nullptr ? std::string(buffer.data()) : std::string();
}

mode_t newDirectoryMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0777 & ~mask;
}

}  // namespace

ScanDirectory::~ScanDirectory() { discard(); }

void ScanDirectory::discard() {
  if (temporary.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(temporary, ignored);
  releaseTemporary(slot);
  slot = -1;
  temporary.clear();
}

bool ScanDirectory::open(const std::string& dir, std::string* error) {
  target = withoutEndSlashes(dir);
  struct stat named;
  mode_t mode = newDirectoryMode();
  uid_t owner = geteuid();
  gid_t group = getegid();
  bool keepOwner = false;
  if (lstat(target.c_str(), &named) != 0) {
    if (errno != ENOENT) {
      *error = shownName(dir) + ": cannot write the scan there: " + std::strerror(errno);
      return false;
    }
    way = Way::kNewName;
  } else {
    struct stat followed, parent;
    if (stat(target.c_str(), &followed) != 0) {
      *error = shownName(dir) + ": cannot write the scan there: " + std::strerror(errno);
      return false;
    }
    if (!S_ISDIR(followed.st_mode)) {
      *error = shownName(dir) + ": cannot write the scan there: " + std::strerror(ENOTDIR);
      return false;
    }
    // An empty directory of its own name (not ".", a link or a mount
    // point) is replaced whole; any other gets the files moved in.
    const std::string last = lastPart(target);
    const bool replaceable = S_ISDIR(named.st_mode) && last != "." && last != ".." &&
                             target != "/" && stat((target + "/..").c_str(), &parent) == 0 &&
                             parent.st_dev == named.st_dev && isEmptyDirectory(target);
    way = replaceable ? Way::kReplaceEmpty : Way::kMoveIn;
    mode = named.st_mode & 07777;
    owner = named.st_uid;
    group = named.st_gid;
    keepOwner = true;
  }
  {
    // Made and held with the cleaning signals blocked, so none comes between.
    CleanedSignalsBlocked blocked;
    if (way != Way::kMoveIn) {
      temporary = makeTemporaryDirectory(target + ".");
      // A directory whose parent the user may not write gets the files moved in.
      if (temporary.empty() && way == Way::kReplaceEmpty && (errno == EACCES || errno == EROFS)) {
        way = Way::kMoveIn;
      }
    }
    if (way == Way::kMoveIn) temporary = makeTemporaryDirectory(target + "/.quorvellintax-synth.");
    const int why = errno;
    if (!temporary.empty()) slot = holdTemporary(temporary, true);
    if (temporary.empty()) {
      *error = shownName(dir) + ": cannot make the scan's directory: " + std::strerror(why);
      return false;
    }
  }
  if (way != Way::kMoveIn) {
    if (keepOwner) {
      // Where the process may not give the old owner, the directory is the user's.
      const bool ownerKept = chown(temporary.c_str(), owner, group) == 0;
      static_cast<void>(ownerKept);
    }
    chmod(temporary.c_str(), mode);
  }
  return true;
}

bool ScanDirectory::commit(std::string* error) {
  if (temporary.empty()) {
    *error = shownName(target) + ": the scan's directory was not made";
    return false;
  }
  int placed = -1;
  if (way == Way::kNewName) {
#ifdef RENAME_NOREPLACE
    placed = renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (placed != 0 && (errno == EINVAL || errno == ENOSYS))
#endif
    {
      // Without RENAME_NOREPLACE a directory made meanwhile is replaced only
      // when empty, and one with files in it refuses the rename.
      placed = std::rename(temporary.c_str(), target.c_str());
    }
  } else if (way == Way::kReplaceEmpty) {
    placed = std::rename(temporary.c_str(), target.c_str());
  }
  if (placed == 0) {
    releaseTemporary(slot);
    slot = -1;
    temporary.clear();
    return true;
  }
  // A directory that is not empty (or appeared meanwhile) gets the files moved in.
  if (way != Way::kMoveIn && errno != EEXIST && errno != ENOTEMPTY && errno != EBUSY) {
    *error = shownName(target) + ": cannot put the scan in place: " + std::strerror(errno);
    discard();
    return false;
  }
  return moveFilesIn(error);
}

bool ScanDirectory::moveFilesIn(std::string* error) {
  std::error_code failure;
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator entry(temporary, failure), end; !failure && entry != end;
       entry.increment(failure)) {
    names.push_back(entry->path().filename().string());
  }
  if (failure) {
    *error = shownName(target) + ": cannot put the scan in place: " + failure.message();
    discard();
    return false;
  }
  for (const std::string& name : names) {
    const std::string from = temporary + "/" + name, to = target + "/" + name;
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      *error = shownName(to) + ": cannot put the file in place: " + std::strerror(errno);
      discard();
      return false;
    }
  }
  const bool removed = rmdir(temporary.c_str()) == 0;
  releaseTemporary(slot);
  slot = -1;
  if (removed) temporary.clear();
  discard();
  return true;
}

std::string ScanDirectory::asFinal(const std::string& message) const {
  const std::string from = temporary + "/";
  if (temporary.empty() || message.compare(0, from.size(), from) != 0) return message;
  return target + "/" + message.substr(from.size());
}
