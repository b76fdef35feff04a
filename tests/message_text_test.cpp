/*
 * Pins the exact text of three message helpers: quotedText wraps its input in quotes and escapes
 * bytes, shownName gives a name unchanged or in that same quoted form, and counted puts a number
 * before its singular or plural word.
 */
#include "scan/message_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(MessageText, EscapesWhatCouldBreakTheLineOrDriveATerminal) {
  const struct {
    // std::string, not const char*, so the NUL case, built with its length of 8, keeps the bytes
    // after the zero.
    std::string text, quoted;
  } cases[] = {
      {"0", "\"0\""},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
      {"\x1b[31mred", "\"\\x1b[31mred\""},
      {std::string("nul\0byte", 8), "\"nul\\x00byte\""},
      {"say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
      {"\x7f", "\"\\x7f\""},
      // Well-formed UTF-8 stays; C1 controls, cut or overlong sequences and
      // stray continuation bytes do not.
      {"Grüße, 45°", "\"Grüße, 45°\""},
      {"\xc2\x9b"
       "2J",
       "\"\\xc2\\x9b2J\""},
      {"\xc3", "\"\\xc3\""},
      {"\xc0\xaf", "\"\\xc0\\xaf\""},
      {"\x80x", "\"\\x80x\""},
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},
      {"\xf0\x9f\x93\xb7", "\"\xf0\x9f\x93\xb7\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quotedText(c.text), c.quoted) << c.quoted;
  }
}

TEST(MessageText, SafeNamesShowAsTheyAre) {
  EXPECT_EQ(shownName("scan/00000001.jpg"), "scan/00000001.jpg");
  EXPECT_EQ(shownName("Grüße.ply"), "Grüße.ply");
  EXPECT_EQ(shownName("bad\nname"), "\"bad\\nname\"");
  // Printable double quotes also force the quoted form, unlike the slash and UTF-8 letters above.
  EXPECT_EQ(shownName("say \"x\""), "\"say \\\"x\\\"\"");
}

TEST(MessageText, CountsTakeTheirOwnWords) {
  EXPECT_EQ(counted(0, "frame", "frames"), "0 frames");
  EXPECT_EQ(counted(1, "frame", "frames"), "1 frame");
  EXPECT_EQ(counted(2, "frame", "frames"), "2 frames");
  // Singular goes by the value 1, not the magnitude, so -1 is plural.
  EXPECT_EQ(counted(-1, "frame", "frames"), "-1 frames");
}
