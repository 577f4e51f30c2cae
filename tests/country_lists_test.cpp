// The places outside the program that list the countries name exactly the
// rows of the country table: the man page's COUNTRY= list of QUILLO.CFG
// and its telephone codes of COUNTRY, and the README's table of the
// calendar's jump letters. A row added to the table fails here until every
// list follows.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "datelib/country_table.h"
#include "platform/common/code_page.h"
#include "support/run_binary.h"
#include "support/transcript_lines.h"

namespace {

const std::string kSource = QUILLO_SOURCE_DIR;

// Line ends and the man page's hyphen escapes as plain text.
std::string Flattened(std::string text) {
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

std::vector<std::string> Matches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex re(pattern);
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) found.push_back((*it)[1]);
  return found;
}

TEST(CountryLists, TheManPageNamesEveryCountryOfTheTable) {
  const std::string page = Flattened(ReadFile(kSource + "/doc/quillo.1.in"));
  // QUILLO.CFG's COUNTRY=n: each code a DOS code selects, with its name.
  std::string names;
  for (uint8_t code = 0; code < kCountryCount; ++code) {
    if (kCountryTable[code].Name == nullptr) continue;
    if (!names.empty()) names += ", ";
    names += std::to_string(code) + " " + kCountryTable[code].Name;
  }
  const std::vector<std::string> config = Matches(page, R"(\.BI COUNTRY= n \(([^)]*)\))");
  ASSERT_FALSE(config.empty()) << "the COUNTRY= key of QUILLO.CFG";
  for (const std::string& list : config) EXPECT_EQ(list, names) << "QUILLO.CFG's COUNTRY=";
  // The COUNTRY variable: every DOS code but the United States' own, which
  // every other code gives too.
  std::string codes;
  for (uint8_t code = 1; code < kCountryCount; ++code) {
    if (kCountryTable[code].DosCode == 0) continue;
    if (!codes.empty()) codes += ", ";
    codes += std::to_string(kCountryTable[code].DosCode);
  }
  const std::vector<std::string> variable = Matches(page, R"(telephone country code \(([^)]*)\))");
  ASSERT_FALSE(variable.empty()) << "the COUNTRY variable";
  for (const std::string& list : variable) EXPECT_EQ(list, codes) << "the COUNTRY variable";
}

TEST(CountryLists, TheReadmeGivesEveryCountrysJumpLetters) {
  const std::vector<std::string> lines = SplitLines(ReadFile(kSource + "/README.md"));
  for (const CountryRow& row : kCountryTable) {
    if (row.DosCode == 0) continue;
    SCOPED_TRACE(row.Name);
    const std::string code = "(" + std::to_string(row.DosCode) + ")";
    std::string letters;
    int rows = 0;
    for (const std::string& line : lines) {
      if (line.rfind("| ", 0) != 0 || line.find(code) == std::string::npos) continue;
      ++rows;
      letters.clear();
      for (const std::string& letter : Matches(line, "`([^`]+)`")) letters += letter;
    }
    EXPECT_EQ(rows, 1) << "README's table of jump letters names " << code << " once";
    const std::string jumps = row.JumpLetters;
    EXPECT_EQ(letters, CodePageToUtf8(row.CodePage, reinterpret_cast<const uint8_t*>(jumps.data()), jumps.size()));
  }
}

}  // namespace
