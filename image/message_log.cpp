#include "image/message_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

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
