// The temporary files and directories a tool is writing, removed when
// SIGINT, SIGTERM, SIGHUP or SIGXFSZ ends the process, so that an interrupted
// run leaves none of them behind. The names sit in a fixed table that the
// signal handler reads without allocating; the handler unlinks them and ends
// the process by the same signal at its default action.
#ifndef QUORVELLINTAX_TOOLKIT_TEMPORARY_NAMES_H_
#define QUORVELLINTAX_TOOLKIT_TEMPORARY_NAMES_H_

#include <signal.h>

#include <string>

// Holds `path` (a file, or a directory that is removed with the files in it)
// for removal on those signals, installing the handlers on the first call
// (a signal the process ignores stays ignored). The slot to release, or -1
// when the table is full or the name too long, in which case a signal leaves
// it behind. Safe to call from several threads.
int holdTemporary(const std::string& path, bool directory = false);

// Forgets a slot from holdTemporary (once the name is renamed or removed);
// -1 is ignored.
void releaseTemporary(int slot);

// What a signal's handler does: removes every held name, then ends the
// process by `signalNumber` at its default action. Async-signal-safe.
void removeTemporariesAndDie(int signalNumber);

// The signals that remove the held names, blocked in the calling thread for
// its lifetime: a temporary name made and held under it is never left
// behind by a signal that comes between the two.
class CleanedSignalsBlocked {
 public:
  CleanedSignalsBlocked();
  ~CleanedSignalsBlocked();
  CleanedSignalsBlocked(const CleanedSignalsBlocked&) = delete;
  CleanedSignalsBlocked& operator=(const CleanedSignalsBlocked&) = delete;

 private:
  sigset_t old;
};

#endif  // QUORVELLINTAX_TOOLKIT_TEMPORARY_NAMES_H_
