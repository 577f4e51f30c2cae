// The path split, the stamp of DATENAME and the extension of DOYNAME.
#include "commands/date_rename.h"
#include "support/short_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SplitPath, SplitsOnTheLastSeparatorAndTheFirstDotAfterIt) {
  const struct {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
  } cases[] = {
      {"ra.log", "", "ra", ".log"},
      {"/var/log/ra.log", "/var/log/", "ra", ".log"},
      {"logs\\daily.log", "logs\\", "daily", ".log"},  // the host reads a backslash as "/"
      {"./a.b/news", "./a.b/", "news", ""},             // a dot in a directory is no extension
      {"archive.tar.gz", "", "archive", ".tar.gz"},
      {"dir/.profile", "dir/", "", ".profile"},
      {"C:LOG.TXT", "", "C:LOG", ".TXT"},               // no drive letters on this host
      {"a_very_long_file_name.longext", "", "a_very_long_file_name", ".longext"},  // no 8.3 cut
      {"dir/", "dir/", "", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    const PathParts parts = SplitPath(c.path);
    EXPECT_EQ(StdText(parts.Directory), c.directory) << c.path;
    EXPECT_EQ(StdText(parts.Name), c.name) << c.path;
    EXPECT_EQ(StdText(parts.Extension), c.extension) << c.path;
  }
}

TEST(DateRenameTexts, StripSlashesKeepsOtherSeparators) {
  EXPECT_EQ(StdText(StripSlashes("01/22/96")), "012296");
  EXPECT_EQ(StdText(StripSlashes("22-01-96")), "22-01-96");
  EXPECT_EQ(StdText(StripSlashes("96.01.22")), "96.01.22");
  EXPECT_EQ(StdText(StripSlashes("//")), "");
}

TEST(DateRenameTexts, DoyExtensionHasAtLeastThreeDigits) {
  EXPECT_EQ(StdText(DoyExtension(1)), ".001");
  EXPECT_EQ(StdText(DoyExtension(22)), ".022");
  EXPECT_EQ(StdText(DoyExtension(366)), ".366");
  EXPECT_EQ(StdText(DoyExtension(1234)), ".1234");
}

}  // namespace
