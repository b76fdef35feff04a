// Where a loader's diagnostics go: straight to standard error, or into a text
// that the caller writes out later. A frame decoded on a worker thread keeps
// its messages this way, so that the run can write them in frame order.
#ifndef QUORVELLINTAX_IMAGE_MESSAGE_LOG_H_
#define QUORVELLINTAX_IMAGE_MESSAGE_LOG_H_

#include <string>

// Formats a message as printf does and appends it to *log, or writes it to
// standard error if log is null.
void logMessage(std::string* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The system's text for an errno value, as perror and strerror give it.
std::string errorText(int error);

#endif  // QUORVELLINTAX_IMAGE_MESSAGE_LOG_H_
