#include "platform/common/message_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Every control character, and every byte that starts no UTF-8 character
// (a lone C1 byte is a control to a terminal that reads 8-bit codes),
// becomes one '?'; printable text of any script stays as it is.
TEST(ControlsShownAsQuestionMarks, LeavesOnlyWhatCannotActOnATerminal) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"plain /path/name.txt: Permission denied", "plain /path/name.txt: Permission denied"},
      {"up\x1b]0;PWNED\a\x1b[2J.txt", "up?]0;PWNED??[2J.txt"},
      {"a\rb\nc\td\x7f" "e"s + '\0' + "f", "a?b?c?d?e?f"},
      {"\xc2\x9b" "2J \xc2\x85 \xc2\x9f|\xc2\xa0|", "?2J ? ?|\xc2\xa0|"},  // C1 in UTF-8; NBSP is no control
      {"\x9b" "2J \xff \xc3", "?2J ? ?"},                                   // lone and cut bytes
      {"\xe0\x80\x9b", "???"},                                              // an overlong form
      {"bär мир ★ \xf0\x9f\x93\x85", "bär мир ★ \xf0\x9f\x93\x85"},
  };
  for (const auto& c : cases) EXPECT_EQ(ControlsShownAsQuestionMarks(c.text), c.shown) << c.text;
}

}  // namespace
