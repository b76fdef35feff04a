// The words of a line of PLY text, for the header and the ASCII data (a
// line ends at '\n', see ply_source.h); words are split by spaces, tabs and '\r', so that CRLF
// line ends read as LF ones. Nothing is copied: the pieces view the text.
#ifndef QUORVELLINTAX_TOOLS_PLY_PLY_TEXT_H_
#define QUORVELLINTAX_TOOLS_PLY_PLY_TEXT_H_

#include <cstddef>
#include <string_view>

// The word of `line` from *pos on, with *pos moved past it; false when only
// white space is left.
bool nextWord(std::string_view line, size_t* pos, std::string_view* word);

// How many words `line` holds.
size_t countWords(std::string_view line);

// The first `max` words of `line` in words[0..max); returns how many words
// the line holds, which may be more than `max`.
size_t splitWords(std::string_view line, std::string_view* words, size_t max);

#endif  // QUORVELLINTAX_TOOLS_PLY_PLY_TEXT_H_
