// Where a loader's diagnostics go: straight to standard error, or into a text
// that the caller writes out later. A frame decoded on a worker thread keeps
// its messages this way, so that the run can write them in frame order. The
// tools turn the decoder's lines, which the program writes as they are, into
// lines of their own.
#ifndef QUORVELLINTAX_IMAGE_MESSAGE_LOG_H_
#define QUORVELLINTAX_IMAGE_MESSAGE_LOG_H_

#include <functional>
#include <string>

// Formats a message as printf does and appends it to *log, or writes it to
// standard error if log is null.
void logMessage(std::string* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

// How a tool names a file of the decoder's lines: `shown` in its place
// (e.g. `color image "a00000000.jpg"`), and `refused` after a line that
// says the file was not read (e.g. "; its points get colour 0"). An empty
// `shown` for a name the tool does not know.
struct LoggedFile {
  std::string shown;
  std::string refused;
};
using FileNaming = std::function<LoggedFile(const std::string& name)>;

// The lines of a log as a tool writes them, each with "program: " in front:
// readJPEG's lines ("readJPEG: NAME: what", "readJPEG: NAME has 4
// components?!?") with the file as the tool names it and the component
// count in words ("has 1 component, needs 3 (colour)"); a failed open's two
// lines ("readJPEG: <reason>", then "readJPEG: Can't open NAME for
// reading") as one ("<file> cannot be opened: <reason>"); the program's own
// lines ("quorvellintax: ...") with the tool's name instead. Lines that
// already start with "program: " stay as they are.
std::string toolLines(const std::string& log, const std::string& program, const FileNaming& naming);

// The system's text for an errno value, as perror and strerror give it.
std::string errorText(int error);

#endif  // QUORVELLINTAX_IMAGE_MESSAGE_LOG_H_
