// The text of a message line as the host's error output gets it.
#include "toolkit/message_copy.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const ShortString& s) { return std::string(reinterpret_cast<const char*>(s.Bytes()), s.Length()); }

TEST(MessageLineText, DropsControlsRulesAndBoxEdges) {
  const struct {
    const char* written;
    const char* text;
  } cases[] = {
      {"Invalid Date!", "Invalid Date!"},
      {"\x07", ""},                                        // the report's bell
      {"   ", ""},                                         // a blank line
      {"----------------------------------------", ""},   // a rule
      {"\xC4\xC4\xC4\xC4 -=-=", ""},                       // box lines and a separator
      {"\xB3 Could not find: A-B.TXT \xB3", "Could not find: A-B.TXT"},  // inside a frame
      {"  Error # 220 (Invalid parameter)  ", "Error # 220 (Invalid parameter)"},
      {"B\x8eR.TXT\r", "B\x8eR.TXT"},                      // code page text stays
  };
  for (const auto& c : cases) EXPECT_EQ(Text(MessageLineText(c.written)), c.text) << c.written;
}

}  // namespace
