#include "toolkit/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "scan/message_text.h"
#include "toolkit/temporary_names.h"

namespace {

// The name's directory (".") and last part; a name ending in "/" keeps all
// of itself as the part, which then opens as a directory and is refused.
void splitName(const std::string& name, std::string* dir, std::string* base) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) {
    *dir = ".";
    *base = name;
  } else if (slash + 1 == name.size()) {
    *dir = ".";
    *base = name;
  } else {
    *dir = slash == 0 ? "/" : name.substr(0, slash);
    *base = name.substr(slash + 1);
  }
}

// The mode a new file of the user's gets; umask can only be read by setting
// it, so it is read once, by one thread.
mode_t newFileMode() {
  static std::once_flag once;
  static mode_t mask = 022;
  std::call_once(once, [] {
    mask = umask(0);
    umask(mask);
  });
  return 0666 & ~mask;
}

// Closes a descriptor, keeping errno as it was.
void closeQuietly(int fd) {
  const int saved = errno;
  if (fd >= 0) close(fd);
  errno = saved;
}

// Renames `from` to `to` unless `to` exists (EEXIST then).
int renameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  // A hard link fails where the name exists; a file system without hard
  // links gets a plain rename, which would replace a file that appeared in
  // the moment since the name was found free.
  if (link(from, to) == 0) {
    unlink(from);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return -1;
  return std::rename(from, to);
}

std::string cannotWriteThere(const std::string& name, const std::string& why) {
  return shownName(name) + ": cannot write a file there: " + why;
}

}  // namespace

OutputFile::~OutputFile() {
  discard();
  if (file != nullptr && file != stdout) std::fclose(file);
  closeQuietly(targetFd);
}

void OutputFile::discard() {
  if (way == Way::kThroughLink || way == Way::kDirect || way == Way::kStandardOutput) return;
  if (temporary.empty()) return;
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  unlink(temporary.c_str());
  releaseTemporary(slot);
  slot = -1;
  temporary.clear();
}

bool OutputFile::open(const std::string& name, std::string* error) {
  target = name;
  if (name.empty()) {
    way = Way::kStandardOutput;
    file = stdout;
    return true;
  }
  // A name that changes from one kind to another while it is looked at is
  // looked at again, a few times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    bool retry = false;
    if (decide(name, error, &retry)) return true;
    if (!retry) return false;
  }
  *error = cannotWriteThere(name, "it kept changing while it was opened");
  return false;
}

bool OutputFile::decide(const std::string& name, std::string* error, bool* retry) {
  std::string dirName, base;
  splitName(name, &dirName, &base);
  const int dir = ::open(dirName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    *error = cannotWriteThere(name, std::strerror(errno));
    return false;
  }
  struct stat named;
  if (fstatat(dir, base.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    const int why = errno;
    closeQuietly(dir);
    if (why != ENOENT) {
      *error = cannotWriteThere(name, std::strerror(why));
      return false;
    }
    way = Way::kNewName;
    return openTemporary(name, error);
  }
  struct stat dirInfo;
  if (fstat(dir, &dirInfo) != 0) {
    const int why = errno;
    closeQuietly(dir);
    *error = cannotWriteThere(name, std::strerror(why));
    return false;
  }
  // A sticky directory anyone may write to (/tmp), and a name in it that
  // neither the user nor the directory's owner made.
  const bool othersName = (dirInfo.st_mode & S_ISVTX) != 0 && (dirInfo.st_mode & S_IWOTH) != 0 &&
                          named.st_uid != geteuid() && named.st_uid != dirInfo.st_uid;
  const bool isLink = S_ISLNK(named.st_mode);
  if (isLink && othersName) {
    // The kernel's protected-symlinks rule, kept even where it is off. No
    // one else can replace a link that passes it there, so following it
    // after this look is safe.
    closeQuietly(dir);
    *error = cannotWriteThere(
        name, "it is a link planted by another user in a shared directory; it is not followed");
    return false;
  }
  // A file that another user left there is replaced by one of the user's
  // own, not given to them with its mode.
  const auto replacing = [&](const struct stat& old) {
    way = Way::kReplace;
    replaced = old;
    if (othersName) {
      replaced.st_uid = geteuid();
      replaced.st_gid = getegid();
      replaced.st_mode = S_IFREG | newFileMode();
    }
  };
  // Opened without creating or truncating it, and without waiting for a
  // pipe's reader, so that opening alone changes nothing.
  const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (isLink ? 0 : O_NOFOLLOW);
  int fd = openat(dir, base.c_str(), flags);
  if (fd < 0 && errno == ENXIO) {
    // A pipe without a reader (waited for, as a shell's redirection does) or a socket.
    struct stat what;
    if (fstatat(dir, base.c_str(), &what, 0) == 0 && S_ISFIFO(what.st_mode)) {
      fd = openat(dir, base.c_str(), flags & ~O_NONBLOCK);
    } else if (fstatat(dir, base.c_str(), &what, 0) == 0 && S_ISSOCK(what.st_mode)) {
      closeQuietly(dir);
      *error = cannotWriteThere(name, "it is a socket");
      return false;
    } else {
      errno = ENXIO;
    }
  }
  if (fd < 0) {
    const int why = errno;
    struct stat what;
    const bool plainFile = !isLink && fstatat(dir, base.c_str(), &what, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(what.st_mode) && what.st_dev == named.st_dev &&
                           what.st_ino == named.st_ino;
    closeQuietly(dir);
    if ((why == ELOOP && !isLink) || (why == ENOENT && !isLink)) {
      *retry = true;  // it became a link, or went
      *error = cannotWriteThere(name, std::strerror(why));
      return false;
    }
    if (why == ENOENT && isLink) {
      // A dangling link: it is replaced, not followed.
      replacing(named);
      replaced.st_mode = S_IFREG | newFileMode();
      return openTemporary(name, error);
    }
    if (plainFile && (why == EACCES || why == EPERM || why == ETXTBSY)) {
      // A file the user may not write but the directory lets them replace.
      replacing(named);
      return openTemporary(name, error);
    }
    *error = cannotWriteThere(name, std::strerror(why));
    return false;
  }
  closeQuietly(dir);
  struct stat opened;
  const int fdFlags = fcntl(fd, F_GETFL);
  if (fdFlags < 0 || fcntl(fd, F_SETFL, fdFlags & ~O_NONBLOCK) != 0 || fstat(fd, &opened) != 0) {
    const int why = errno;
    closeQuietly(fd);
    *error = cannotWriteThere(name, std::strerror(why));
    return false;
  }
  if (S_ISCHR(opened.st_mode) || S_ISFIFO(opened.st_mode)) {
    file = fdopen(fd, "wb");
    if (file == nullptr) {
      const int why = errno;
      closeQuietly(fd);
      *error = cannotWriteThere(name, std::strerror(why));
      return false;
    }
    way = Way::kDirect;
    return true;
  }
  if (!S_ISREG(opened.st_mode)) {
    closeQuietly(fd);
    *error =
        cannotWriteThere(name, S_ISBLK(opened.st_mode)    ? "it is a block device"
                               : S_ISDIR(opened.st_mode)  ? std::strerror(EISDIR)
                               : S_ISSOCK(opened.st_mode) ? "it is a socket"
                                                          : "it is neither a file nor a device");
    return false;
  }
  if (isLink) {
    // Written through, so that the link stays a link (and /dev/stdout
    // reaches the file the shell opened), from a buffer once all is ready.
    targetFd = fd;
    way = Way::kThroughLink;
    // Standard output or error sent to that file for appending (">>")
    // appends the result there too.
    for (const int standard : {1, 2}) {
      struct stat info;
      const int standardFlags = fcntl(standard, F_GETFL);
      if (standardFlags >= 0 && (standardFlags & O_APPEND) != 0 && fstat(standard, &info) == 0 &&
          info.st_dev == opened.st_dev && info.st_ino == opened.st_ino) {
        appendThrough = true;
      }
    }
    return openTemporary(name, error);
  }
  closeQuietly(fd);
  if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
    *retry = true;
    *error = cannotWriteThere(name, "it changed while it was opened");
    return false;
  }
  replacing(opened);
  return openTemporary(name, error);
}

bool OutputFile::openTemporary(const std::string& name, std::string* error) {
  const std::string pattern = name + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = -1;
  {
    CleanedSignalsBlocked blocked;
    fd = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd >= 0 && way == Way::kThroughLink) {
      unlink(buffer.data());  // a buffer only: nothing to clean up
    } else if (fd >= 0) {
      temporary = buffer.data();
      slot = holdTemporary(temporary);
    }
  }
  if (fd < 0 && way == Way::kThroughLink) {
    // The link's directory may not be the user's to write (/dev/stdout):
    // the buffer goes where temporary files go.
    file = std::tmpfile();
    if (file != nullptr) return true;
  }
  if (fd < 0) {
    *error = cannotWriteThere(name, std::strerror(errno));
    return false;
  }
  if (way == Way::kReplace) {
    // The old file's owner, where the process may give it, and its mode.
    // Where it may not (EPERM), the file is the user's, as a new file is.
    const bool ownerKept = fchown(fd, replaced.st_uid, replaced.st_gid) == 0;
    static_cast<void>(ownerKept);
    fchmod(fd, replaced.st_mode & 07777);
  } else if (way == Way::kNewName) {
    // mkstemp makes the file for its owner alone; the result gets the mode
    // a new file of the user's gets.
    fchmod(fd, newFileMode());
  }
  file = fdopen(fd, way == Way::kThroughLink ? "w+b" : "wb");
  if (file == nullptr) {
    const int why = errno;
    closeQuietly(fd);
    discard();
    *error = cannotWriteThere(name, std::strerror(why));
    return false;
  }
  return true;
}

std::string OutputFile::writeError(const char* what) const {
  const std::string shown = target.empty() ? "standard output" : shownName(target);
  return shown + ": cannot write " + what + ": " + std::strerror(errno != 0 ? errno : EIO);
}

bool OutputFile::commit(std::string* error, const char* what) {
  if (file == nullptr) {
    errno = EBADF;
    *error = writeError(what);
    return false;
  }
  bool written = std::fflush(file) == 0 && !std::ferror(file);
  if (written && (way == Way::kNewName || way == Way::kReplace)) {
    written = fsync(fileno(file)) == 0;
  }
  int why = errno;
  if (way == Way::kThroughLink) {
    if (written) return copyThroughLink(error, what);
    std::fclose(file);
    file = nullptr;
    errno = why;
    *error = writeError(what);
    return false;
  }
  if (file != stdout) {
    const bool closed = std::fclose(file) == 0;
    if (written && !closed) why = errno;
    written = written && closed;
  }
  file = nullptr;
  if (!written) {
    errno = why;
    *error = writeError(what);
    discard();
    return false;
  }
  if (way == Way::kStandardOutput || way == Way::kDirect) return true;
  return placeTemporary(error, what);
}

bool OutputFile::placeTemporary(std::string* error, const char* what) {
  const int placed = way == Way::kNewName ? renameNoReplace(temporary.c_str(), target.c_str())
                                          : std::rename(temporary.c_str(), target.c_str());
  if (placed != 0) {
    const int why = errno;
    *error = shownName(target) + ": cannot put " + what + " in place: " +
             (why == EEXIST ? std::string("another file of that name appeared meanwhile: ") : "") +
             std::strerror(why);
    discard();
    return false;
  }
  releaseTemporary(slot);
  slot = -1;
  temporary.clear();
  return true;
}

bool OutputFile::copyThroughLink(std::string* error, const char* what) {
  // The whole result is in the buffer: now the file behind the link takes it.
  const int from = fileno(file);
  bool ok = lseek(from, 0, SEEK_SET) == 0 &&
            (appendThrough ? lseek(targetFd, 0, SEEK_END) >= 0
                           : ftruncate(targetFd, 0) == 0 && lseek(targetFd, 0, SEEK_SET) == 0);
  struct stat size;
  ok = ok && fstat(from, &size) == 0;
  const off_t total = ok ? size.st_size : 0;
  off_t copied = 0;
  char chunk[1 << 16];
  // Each pass moves at least one byte or ends, so the passes are bounded by the size.
  for (off_t pass = 0; ok && copied < total && pass <= total; ++pass) {
    const ssize_t got = read(from, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;
      ok = false;
      break;
    }
    // A write that is interrupted is tried again, a bounded number of times.
    for (ssize_t done = 0, tries = 0; ok && done < got && tries < got + 100; ++tries) {
      const ssize_t put = write(targetFd, chunk + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        if (put == 0) errno = EIO;
        ok = false;
        break;
      }
      done += put;
    }
    if (ok && copied + got > total) break;  // grew meanwhile: what was there at the start is copied
    copied += got;
  }
  int why = errno;
  std::fclose(file);
  file = nullptr;
  if (close(targetFd) != 0 && ok) {
    ok = false;
    why = errno;
  }
  targetFd = -1;
  if (!ok) {
    errno = why;
    *error = writeError(what);
    return false;
  }
  return true;
}
