// The stamp of DATENAME and the extension of DOYNAME.
#include "commands/date_rename.h"
#include "support/short_text.h"

#include <gtest/gtest.h>

namespace {

// Only the slash goes, as it would split a file name into directories; a text of slashes alone
// comes out empty.
TEST(DateRenameTexts, StripSlashesKeepsOtherSeparators) {
  EXPECT_EQ(StdText(StripSlashes("01/22/96")), "012296");
  EXPECT_EQ(StdText(StripSlashes("22-01-96")), "22-01-96");
  EXPECT_EQ(StdText(StripSlashes("96.01.22")), "96.01.22");
  EXPECT_EQ(StdText(StripSlashes("//")), "");
}

// Three is a minimum width: 22 gains one zero, while 1234 keeps its four digits uncut.
TEST(DateRenameTexts, DoyExtensionHasAtLeastThreeDigits) {
  EXPECT_EQ(StdText(DoyExtension(1)), ".001");
  EXPECT_EQ(StdText(DoyExtension(22)), ".022");
  EXPECT_EQ(StdText(DoyExtension(366)), ".366");
  EXPECT_EQ(StdText(DoyExtension(1234)), ".1234");
}

}  // namespace
