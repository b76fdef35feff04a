// Where a tool's result goes: standard output, or a named file that appears
// only whole. What the name is decides how, judged on the opened descriptor:
// a new name or a plain file gets a temporary file beside it, renamed into
// place when all is written (an older file keeps its mode and owner); a link
// to a file is written through, in place, once the whole result is ready; a
// character device or a pipe (/dev/null, /dev/stdout) is written straight
// into; a block device, a directory or a socket is refused. In a shared
// sticky directory such as /tmp a link is followed only when it is the
// user's or the directory owner's, as the kernel's protected-symlinks rule
// has it. SIGINT, SIGTERM, SIGHUP and SIGXFSZ remove the temporary file.
#ifndef QUORVELLINTAX_TOOLS_OUTPUT_FILE_H_
#define QUORVELLINTAX_TOOLS_OUTPUT_FILE_H_

#include <sys/stat.h>

#include <cstdio>
#include <string>

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file unless commit() succeeded.
  ~OutputFile();

  // Standard output for an empty name, else the stream the result is written
  // to (see above). False, with "name: cannot write a file there: reason" in
  // *error, when the name cannot take the result.
  bool open(const std::string& name, std::string* error);
  std::FILE* stream() const { return file; }
  // Flushes and closes the stream and puts the result in place. False, with
  // "name: cannot write WHAT: reason", when any of it fails (the temporary
  // file is then removed). `what` names the result ("the mesh").
  bool commit(std::string* error, const char* what = "the result");
  // The message for a write to stream() that failed just now (errno still
  // the failure's): "name: cannot write WHAT: reason".
  std::string writeError(const char* what) const;

 private:
  enum class Way { kStandardOutput, kDirect, kNewName, kReplace, kThroughLink };
  bool decide(const std::string& name, std::string* error, bool* retry);
  bool openTemporary(const std::string& name, std::string* error);
  bool placeTemporary(std::string* error, const char* what);
  bool copyThroughLink(std::string* error, const char* what);
  void discard();

  Way way = Way::kStandardOutput;
  std::string target, temporary;
  int slot = -1;               // the temporary name's slot in the signal cleanup
  int targetFd = -1;           // the opened target, when written into (device, pipe, link)
  bool appendThrough = false;  // the file is standard output's, opened to append: not cut
  struct stat replaced {};     // the file replaced, for its mode and owner
  std::FILE* file = nullptr;
};

#endif  // QUORVELLINTAX_TOOLS_OUTPUT_FILE_H_
