// Where the synthesiser writes a scan's files: a temporary directory that
// becomes the scan's directory only when every file is written, so that a
// failed or interrupted run leaves no partial scan (which the tools would
// read as a shorter one). A new name or an empty directory is replaced whole
// by a rename; a directory that already holds files (or ".") gets the new
// files moved in, each whole, once all of them are written.
#ifndef QUORVELLINTAX_SYNTH_SCAN_DIRECTORY_H_
#define QUORVELLINTAX_SYNTH_SCAN_DIRECTORY_H_

#include <string>

class ScanDirectory {
 public:
  ScanDirectory() = default;
  ScanDirectory(const ScanDirectory&) = delete;
  ScanDirectory& operator=(const ScanDirectory&) = delete;
  // Removes the temporary directory and what is in it unless commit() succeeded.
  ~ScanDirectory();

  // Makes the temporary directory for the scan directory `dir`, held for
  // removal on SIGINT, SIGTERM, SIGHUP and SIGXFSZ. False, with "dir: ...:
  // reason" in *error, when it cannot be made.
  bool open(const std::string& dir, std::string* error);
  // Where the files go until commit().
  const std::string& path() const { return temporary; }
  // Puts the files in place. False, with a message naming the file, when
  // that fails (the files not yet moved are then removed).
  bool commit(std::string* error);
  // A writer's message about a file in path() as naming it in the scan's directory.
  std::string asFinal(const std::string& message) const;

 private:
  enum class Way { kNewName, kReplaceEmpty, kMoveIn };
  bool moveFilesIn(std::string* error);
  void discard();

  Way way = Way::kNewName;
  std::string target, temporary;
  int slot = -1;
};

#endif  // QUORVELLINTAX_SYNTH_SCAN_DIRECTORY_H_
