#include "toolkit/temporary_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

namespace {

// A slot is free, being filled or emptied by one thread, or held: only held
// slots are read by the handler, and their name is not changed while held.
enum SlotState : int { kFree = 0, kBusy = 1, kHeld = 2 };

constexpr size_t kSlots = 80;  // the synthesiser's 32 writers and its directory, with room
struct Slot {
  std::atomic<int> state{kFree};
  bool directory = false;
  char path[PATH_MAX] = {};
};
Slot slots[kSlots];

const int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

extern "C" void onCleanedSignal(int signalNumber) { removeTemporariesAndDie(signalNumber); }

void installHandlers() {
  for (const int signalNumber : kCleanedSignals) {
    struct sigaction old;
    if (sigaction(signalNumber, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onCleanedSignal;
    sigemptyset(&action.sa_mask);
    // No other cleaned signal runs the handler again while it works.
    for (const int other : kCleanedSignals) sigaddset(&action.sa_mask, other);
    sigaction(signalNumber, &action, nullptr);
  }
}

// Unlinks the entries of the directory (the files a tool wrote there; no
// subdirectories), at most a bounded number of them, without allocating.
void emptyDirectory(const char* path) {
  const int dir = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return;
  alignas(8) char buffer[4096];
  for (int pass = 0; pass < 100000; ++pass) {
    const ssize_t got = getdents64(dir, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      if (entry->d_reclen == 0) break;
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) unlinkat(dir, name, 0);
    }
  }
  close(dir);
}

}  // namespace

int holdTemporary(const std::string& path, bool directory) {
  static std::once_flag installed;
  std::call_once(installed, installHandlers);
  if (path.empty() || path.size() >= PATH_MAX) return -1;
  for (size_t i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kBusy)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].directory = directory;
    slots[i].state.store(kHeld);
    return static_cast<int>(i);
  }
  return -1;
}

void releaseTemporary(int slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= kSlots) return;
  slots[slot].state.store(kFree);
}

void removeTemporariesAndDie(int signalNumber) {
  const int savedErrno = errno;
  // Files first, then the directories (with what is left in them).
  for (int directories = 0; directories < 2; ++directories) {
    for (size_t i = 0; i < kSlots; ++i) {
      int expected = kHeld;
      if (!slots[i].state.compare_exchange_strong(expected, kBusy)) continue;
      if (slots[i].directory != (directories == 1)) {
        slots[i].state.store(kHeld);
        continue;
      }
      if (slots[i].directory) {
        emptyDirectory(slots[i].path);
        rmdir(slots[i].path);
      } else {
        unlink(slots[i].path);
      }
    }
  }
  errno = savedErrno;
  signal(signalNumber, SIG_DFL);
  // Blocked while the handler runs: delivered, at its default action, as it returns.
  raise(signalNumber);
}

CleanedSignalsBlocked::CleanedSignalsBlocked() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kCleanedSignals) sigaddset(&set, s);
  pthread_sigmask(SIG_BLOCK, &set, &old);
}

CleanedSignalsBlocked::~CleanedSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old, nullptr); }
