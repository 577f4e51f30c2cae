// The path split under the rules of a host without drive letters and of
// one with drive letters and the DOS widths.
#include "text/path_parts.h"

#include <gtest/gtest.h>

#include "support/short_text.h"

namespace {

constexpr PathRules kPosix = {false, 255, 255, 255, 255};
constexpr PathRules kDos = {true, 79, 67, 8, 4};

struct SplitCase {
  const char* path;
  const char* directory;
  const char* name;
  const char* extension;
};

void ExpectSplits(const PathRules& rules, const SplitCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const SplitCase& c = cases[i];
    const PathParts parts = SplitPath(c.path, rules);
    EXPECT_EQ(StdText(parts.Directory), c.directory) << c.path;
    EXPECT_EQ(StdText(parts.Name), c.name) << c.path;
    EXPECT_EQ(StdText(parts.Extension), c.extension) << c.path;
  }
}

TEST(SplitPath, SplitsOnTheLastSeparatorAndTheFirstDotAfterIt) {
  const SplitCase cases[] = {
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
  ExpectSplits(kPosix, cases, sizeof cases / sizeof cases[0]);
}

TEST(SplitPath, ADriveLetterEndsTheDirectoryAndTheDosWidthsCutEachPart) {
  const SplitCase cases[] = {
      {"D:DAILY.LOG", "D:", "DAILY", ".LOG"},
      {"c:daily", "c:", "daily", ""},
      {"C:\\LOGS\\DAILY.LOG", "C:\\LOGS\\", "DAILY", ".LOG"},
      {"D:", "D:", "", ""},
      {"1:X.LOG", "", "1:X", ".LOG"},  // only a letter names a drive
      {"LOGS\\X:Y.LOG", "LOGS\\", "X:Y", ".LOG"},
      {"LONGFILENAME.LOG", "", "LONGFILE", ".LOG"},
      {"A.LONGER", "", "A", ".LON"},
      {"C:\\abcdefghij\\abcdefghij\\abcdefghij\\abcdefghij\\abcdefghij\\abcdefghij\\X.LOG",
       "C:\\abcdefghij\\abcdefghij\\abcdefghij\\abcdefghij\\abcdefghij\\abcdefghi", "X", ".LOG"},
  };
  ExpectSplits(kDos, cases, sizeof cases / sizeof cases[0]);
}

}  // namespace
