/*
 * Folds a message into one line by holding each separator back until a visible character follows,
 * so none leads or trails.
 */
#include "mesh/failure_text.h"

std::string failureText(const char* what) {
  std::string line;
  if (what == nullptr) return "no reason given";
  const char* gap = "";  // what joins the next character to the line
  for (const char* c = what; *c != '\0' && line.size() < MAX_FAILURE_TEXT; ++c) {
    if (*c == '\n' || *c == '\r') {
      if (!line.empty()) gap = "; ";
    } else if (*c == ' ' || *c == '\t') {
      // A blank never replaces a pending "; ": "a \n b" gives "a; b".
      if (!line.empty() && *gap == '\0') gap = " ";
    } else {
      line += gap;
      line += *c;
      gap = "";
    }
  }
  return line.empty() ? "no reason given" : line;
}
