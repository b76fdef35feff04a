// Text from outside the program (an argument, a file name) as a message
// shows it: in double quotes, with every byte that could break the line or
// drive a terminal (line feeds, escapes, other control characters, bytes that
// are not UTF-8) written as a C escape, so that a message stays one plain
// line whatever the user typed. Counts in messages take their own words.
#ifndef QUORVELLINTAX_SCAN_MESSAGE_TEXT_H_
#define QUORVELLINTAX_SCAN_MESSAGE_TEXT_H_

#include <string>

// "text", with \" \\ \n \t \r and \xHH for the rest of the unsafe bytes.
// Printable ASCII and well-formed UTF-8 (but for its C1 controls) stay.
std::string quotedText(const std::string& text);

// A name (of a file, an option) as it stands when every byte is safe to show,
// else quotedText of it.
std::string shownName(const std::string& name);

// "N" with its noun, the singular for one ("1 frame", "0 frames", "2 frames").
std::string counted(long long n, const char* one, const char* many);

#endif  // QUORVELLINTAX_SCAN_MESSAGE_TEXT_H_
