// Which words of a tool's command line are options' names: "--" and what
// follows, or "-" and a letter ("-o", "-h"). The rest are settings, values
// or files: a negative number ("-60") and "-" (standard input) among them,
// so that a word the tool does not know is refused as an unknown option.
#ifndef QUORVELLINTAX_TOOLKIT_OPTION_NAME_H_
#define QUORVELLINTAX_TOOLKIT_OPTION_NAME_H_

#include <string>

inline bool isOptionName(const std::string& word) {
  if (word.size() < 2 || word[0] != '-') return false;
  const char second = word[1];
  return second == '-' || (second >= 'a' && second <= 'z') || (second >= 'A' && second <= 'Z');
}

#endif  // QUORVELLINTAX_TOOLKIT_OPTION_NAME_H_
