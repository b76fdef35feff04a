// Where a tool's result goes: standard output, or a named file that is
// written under a temporary name in the same directory and renamed into place
// only when all of it has been written, so that a failed run leaves no
// half-written file and keeps an older one of that name as it was.
//
// A name that already exists as something other than a regular file (a
// device such as /dev/null or /dev/stdout, a pipe) is written to directly:
// renaming over it would replace the device or pipe with a file.
#ifndef QUORVELLINTAX_TOOLS_OUTPUT_FILE_H_
#define QUORVELLINTAX_TOOLS_OUTPUT_FILE_H_

#include <cstdio>
#include <string>

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file unless commit() succeeded.
  ~OutputFile();

  // Standard output for an empty name, else a new temporary file beside
  // `name` (or `name` itself when it is a device or pipe). False, with a
  // message naming the file in *error, when it cannot be made.
  bool open(const std::string& name, std::string* error);
  std::FILE* stream() const { return file; }
  // Flushes, closes and renames the temporary file to the name. False, with a
  // message, when any of it fails (the temporary file is then removed).
  // `what` names the result in that message ("the mesh", "the picture").
  bool commit(std::string* error, const char* what = "the result");

 private:
  void discard();

  std::string target, temporary;
  bool direct = false;  // writing to target itself: standard output, a device, a pipe
  std::FILE* file = nullptr;
};

#endif  // QUORVELLINTAX_TOOLS_OUTPUT_FILE_H_
