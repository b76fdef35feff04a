#include "image/message_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

void logMessage(std::string* log, const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (log == nullptr) {
    std::vfprintf(stderr, format, args);
    va_end(args);
    return;
  }
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length > 0) {
    // Called from the decoder's callbacks, through which no exception may
    // pass: without memory for the message, it goes straight to standard
    // error.
    const size_t start = log->size();
    try {
      log->resize(start + static_cast<size_t>(length) + 1);
      std::vsnprintf(&(*log)[start], static_cast<size_t>(length) + 1, format, again);
      log->resize(start + static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
      log->resize(start);
      std::vfprintf(stderr, format, again);
    }
  }
  va_end(again);
}

std::string errorText(int error) {
  char buffer[256];
  // The GNU strerror_r: thread-safe, returns the text (maybe not in buffer).
  return strerror_r(error, buffer, sizeof buffer);
}

namespace {

// The log's lines, without their line feeds.
std::vector<std::string> splitLines(const std::string& log) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < log.size();) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    lines.push_back(log.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const char kDecoder[] = "readJPEG: ";
const char kProgramName[] = "quorvellintax: ";
const char kOpenStart[] = "readJPEG: Can't open ";
const char kOpenEnd[] = " for reading";
const char kComponentsEnd[] = " components?!?";

// "1 component, needs 3 (colour)", "4 components (CMYK), needs 3 (colour)".
std::string componentsText(const std::string& count) {
  const std::string noun = count == "1" ? " component" : " components";
  const std::string kind = count == "1" ? " (greyscale)" : count == "4" ? " (CMYK)" : "";
  return count + noun + kind + ", needs 3 (colour)";
}

// One decoder line without its "readJPEG: ", the file's name at its start
// replaced: the file as named and what is said of it, or empty for a line
// that names no file the tool knows.
std::string decoderLine(const std::string& rest, const FileNaming& naming) {
  // The longest name the line starts with that the tool knows: a name may
  // hold ": " or " has " itself.
  for (size_t end = rest.size(); end > 0; --end) {
    const bool colon = rest.compare(end, 2, ": ") == 0;
    const bool has = rest.compare(end, 5, " has ") == 0;
    if (!colon && !has) continue;
    const LoggedFile file = naming(rest.substr(0, end));
    if (file.shown.empty()) continue;
    if (colon) {
      const std::string what = rest.substr(end + 2);
      // The size limit refuses the file; a warning does not.
      const bool refusal = what.find(" is more than ") != std::string::npos ||
                           what.find("can't allocate") != std::string::npos;
      return file.shown + ": " + what + (refusal ? file.refused : "");
    }
    std::string said = rest.substr(end + 5);
    if (endsWith(said, kComponentsEnd)) {
      said = componentsText(said.substr(0, said.size() - (sizeof kComponentsEnd - 1)));
    }
    return file.shown + " has " + said + file.refused;
  }
  return "";
}

}  // namespace

std::string toolLines(const std::string& log, const std::string& program,
                      const FileNaming& naming) {
  const std::string prefix = program + ": ";
  const std::vector<std::string> lines = splitLines(log);
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::string text;
    if (startsWith(line, prefix)) {
      out += line + "\n";
      continue;
    }
    if (startsWith(line, kDecoder)) {
      const std::string rest = line.substr(sizeof kDecoder - 1);
      // perror's line, then the file's.
      if (i + 1 < lines.size() && startsWith(lines[i + 1], kOpenStart) &&
          endsWith(lines[i + 1], kOpenEnd)) {
        const std::string& next = lines[i + 1];
        const std::string name = next.substr(
            sizeof kOpenStart - 1, next.size() - (sizeof kOpenStart - 1) - (sizeof kOpenEnd - 1));
        const LoggedFile file = naming(name);
        const std::string shown = file.shown.empty() ? name : file.shown;
        out += prefix + shown + " cannot be opened: " + rest + file.refused + "\n";
        ++i;
        continue;
      }
      text = decoderLine(rest, naming);
      if (text.empty()) text = rest;
    } else if (startsWith(line, kProgramName)) {
      text = line.substr(sizeof kProgramName - 1);
    } else {
      text = line;
    }
    out += prefix + text + "\n";
  }
  return out;
}
