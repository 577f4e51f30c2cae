// The path split on the host's separators.
#include "text/path_parts.h"

#include <gtest/gtest.h>

#include "support/short_text.h"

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

}  // namespace
