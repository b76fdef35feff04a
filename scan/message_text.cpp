/*
 * Walks a text byte by byte, copying printable ASCII and whole valid multi-byte characters and
 * escaping the rest. shownName runs that same pass and drops the quotes when nothing changed, so
 * both agree on what is printable.
 */
#include "scan/message_text.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace {

// The length of the well-formed UTF-8 sequence of a printable character at
// text[i] (shortest form, no surrogates, no C1 control), or 0.
size_t printableUtf8(const std::string& text, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length = 0;
  unsigned code = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  // i is below text.size(), so this cannot wrap; a sequence cut short by the end is refused
  // unread.
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xc0) != 0x80) return 0;
    // Each continuation byte adds six bits: c3 a9 gives 3 << 6 | 0x29 = 0xe9.
    code = code << 6 | (next & 0x3f);
  }
  const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // The table is indexed by length: e0 80 80 decodes to 0, below 0x800, so this overlong form is
  // refused.
  if (code < smallest[length] || code > 0x10ffff) return 0;
  if (code >= 0xd800 && code <= 0xdfff) return 0;
  if (code <= 0x9f) return 0;  // C1 controls, which some terminals obey
  return length;
}

}  // namespace

std::string shownName(const std::string& name) {
  // Every escape lengthens the text, so a changed name fails the size test; an empty name comes
  // back empty, without quotes.
  const std::string quoted = quotedText(name);
  // Nothing was escaped: the name shows as it is.
  return quoted.size() == name.size() + 2 && quoted.compare(1, name.size(), name) == 0 ? name
                                                                                       : quoted;
}

std::string quotedText(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else if (const size_t length = c >= 0x80 ? printableUtf8(text, i) : 0) {
      out.append(text, i, length);
      // Skips the whole character; a refused lead byte is instead escaped alone and the next byte
      // judged afresh.
      i += length;
      continue;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    }
    ++i;
  }
  return out + "\"";
}

std::string counted(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}
