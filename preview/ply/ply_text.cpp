/*
 * Cuts a line into words, with one scanner that both the counting and the splitting repeat until
 * it finds no more.
 */
#include "preview/ply/ply_text.h"

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

bool nextWord(std::string_view line, size_t* pos, std::string_view* word) {
  size_t i = *pos;
  while (i < line.size() && isSpace(line[i])) ++i;
  const size_t start = i;
  while (i < line.size() && !isSpace(line[i])) ++i;
  *pos = i;
  if (i == start) return false;
  *word = line.substr(start, i - start);
  return true;
}

size_t countWords(std::string_view line) {
  size_t count = 0;
  size_t pos = 0;
  std::string_view word;
  while (nextWord(line, &pos, &word)) ++count;
  return count;
}

size_t splitWords(std::string_view line, std::string_view* words, size_t max) {
  size_t count = 0;
  size_t pos = 0;
  std::string_view word;
  while (nextWord(line, &pos, &word)) {
    // Words past max are counted but not stored: four words with a max of 3 fill three slots and
    // return 4.
    if (count < max) words[count] = word;
    ++count;
  }
  return count;
}
