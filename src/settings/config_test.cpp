// The configuration reader: lines of QUILLO.CFG and their effect on
// Settings and the library's country, read from a real file in a fresh
// directory.
#include "settings/config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "datelib/country.h"
#include "settings/settings.h"
#include "support/run_binary.h"

namespace {

// The state expected after one read. Its defaults match those of SettingsRecord plus country 0, so
// a case names only what its lines change. The helpers below fill it by position, so the order of
// the fields matters.
struct Effect {
  bool display_on = true;
  uint8_t date_char = '~';
  uint8_t time_char = '`';
  uint8_t country = 0;
  // Kept apart from the stored digit because the two can differ: COUNTRY=9 stores 9 while the
  // library stays at 0.
  uint8_t active_country = 0;
};

struct ConfigCase {
  const char* what;
  // A std::string, so that a case can hold a NUL byte; such a case passes its length, as a bare
  // literal would end at the NUL.
  std::string content;
  Effect effect;
};

// GoogleTest finds this operator when it prints a parameter, so a failure shows the label instead
// of the raw object.
std::ostream& operator<<(std::ostream& out, const ConfigCase& c) { return out << c.what; }

// Serves the TEST_P table and the TEST_F cases alike; the latter have no parameter and must not
// call GetParam.
class ConfigReader : public ::testing::TestWithParam<ConfigCase> {
 protected:
  void SetUp() override {
    // Settings and the active country are globals, so each test starts by undoing what an earlier
    // one left.
    Settings = SettingsRecord{};
    SetCountry(0);
    // The separator belongs to the value: Location is kept with it, and the tests append file
    // names directly.
    directory_ = MakeTempDir() + "/";
    Settings.Location = ShortString::FromBytes(directory_.data(), static_cast<int>(directory_.size()));
  }
  void TearDown() override {
    Settings = SettingsRecord{};
    SetCountry(0);
  }
  // The file has to be written before ReadConfig runs, which finds it through the Location set in
  // SetUp.
  void Read(const std::string& content) {
    WriteFile(directory_ + "QUILLO.CFG", content);
    ReadConfig();
  }
  std::string directory_;
};

// Every field is compared, so a case also shows that its lines left the other settings alone.
TEST_P(ConfigReader, AppliesTheLines) {
  const ConfigCase& c = GetParam();
  Read(c.content);
  EXPECT_EQ(Settings.DisplayOn, c.effect.display_on);
  EXPECT_EQ(Settings.DateChar, c.effect.date_char);
  EXPECT_EQ(Settings.TimeChar, c.effect.time_char);
  EXPECT_EQ(Settings.Country, c.effect.country);
  EXPECT_EQ(ActiveCountry, c.effect.active_country);
  EXPECT_FALSE(PathExists(directory_ + "QUILLO.ERR")) << "a file that is found logs nothing";
}

Effect Display(bool on) { return Effect{on}; }
Effect Dates(uint8_t c) { return Effect{true, c}; }
Effect Markers(uint8_t date, uint8_t time) { return Effect{true, date, time}; }
// The default markers are spelled out only because the countries come after them in Effect.
Effect Country(uint8_t stored, uint8_t active) { return Effect{true, '~', '`', stored, active}; }

// 70 characters and the 9 of "DATECHAR=" fill columns 1 to 79, which puts the Q in column 80 and
// the Zs beyond the limit.
const std::string kLongPrefix(70, 'x');

// A marker is the last character left on the line once trailing spaces are gone, hence 'R' for a
// bare DATECHAR; a country is the one character right after "COUNTRY=". Keys match anywhere in a
// line. For the column limit, 71 blanks and the 9 letters of NODISPLAY end at 80 and count, while
// 75 blanks push the key to column 84 and break it.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigReader,
    ::testing::Values(
        ConfigCase{"an empty file", "", Effect{}},
        ConfigCase{"the sample file",
                   "; marker characters for screen files\r\nDATECHAR=~\r\nTIMECHAR=#\r\nCOUNTRY=2\r\nNODISPLAY\r\n",
                   Effect{false, '~', '#', 2, 2}},
        ConfigCase{"the key alone is its own marker", "DATECHAR", Dates('R')},
        ConfigCase{"an equals sign alone", "DATECHAR=", Dates('=')},
        ConfigCase{"keys are case-blind, values keep their case", "datechar=x", Dates('x')},
        ConfigCase{"blanks around the equals sign", "DateChar = $", Dates('$')},
        ConfigCase{"no equals sign", "DATECHAR $", Dates('$')},
        ConfigCase{"the last character of the line", "DATECHAR=$ ;date marker", Dates('r')},
        ConfigCase{"trailing spaces dropped", "DATECHAR=$    \r\n", Dates('$')},
        ConfigCase{"a trailing tab is kept", "DATECHAR=$\t\r\n", Dates('\t')},
        ConfigCase{"a NUL byte is a character", std::string("DATECHAR=\0", 10), Dates('\0')},
        ConfigCase{"both markers on one line", "DATECHAR=TIMECHAR=#", Markers('#', '#')},
        ConfigCase{"the time marker", "TIMECHAR=@\r\n", Markers('~', '@')},
        ConfigCase{"a comment", ";NODISPLAY\r\n", Display(true)},
        ConfigCase{"a blank before the semicolon", " ;NODISPLAY\r\n", Display(false)},
        ConfigCase{"a semicolon later in the line", "DATECHAR=; NODISPLAY", Effect{false, 'Y'}},
        ConfigCase{"NODISPLAY inside other text", "xxnodisplayxx", Display(false)},
        ConfigCase{"a broken key", std::string("NODIS\0PLAY", 10), Display(true)},
        ConfigCase{"the last line of a key wins", "DATECHAR=a\r\nDATECHAR=b\r\n", Dates('b')},
        ConfigCase{"COUNTRY=5", "COUNTRY=5\r\n", Country(5, 5)},
        ConfigCase{"the key inside a word", "MYCOUNTRYCODE=5", Country(5, 5)},
        ConfigCase{"only the first character counts", "COUNTRY=10", Country(1, 0)},
        ConfigCase{"COUNTRY=9", "COUNTRY=9", Country(9, 0)},
        ConfigCase{"COUNTRY=8", "country=8   ", Country(8, 8)},
        ConfigCase{"a blank after the equals sign", "COUNTRY= 5", Country(0, 0)},
        ConfigCase{"no equals sign", "COUNTRY 5", Country(0, 0)},
        ConfigCase{"no digit", "COUNTRY=DE", Country(0, 0)},
        ConfigCase{"a later country replaces", "COUNTRY=5\r\nCOUNTRY=x\r\n", Country(0, 0)},
        // Lines end at CR, CR LF and a lone LF; Ctrl-Z ends the file.
        ConfigCase{"CR line ends", "DATECHAR=a\rTIMECHAR=b\r", Markers('a', 'b')},
        ConfigCase{"LF line ends", "DATECHAR=a\nTIMECHAR=b\n", Markers('a', 'b')},
        ConfigCase{"CR LF line ends", "DATECHAR=a\r\nTIMECHAR=b\r\n", Markers('a', 'b')},
        ConfigCase{"LF CR is two line ends", "DATECHAR=a\n\rTIMECHAR=b", Markers('a', 'b')},
        ConfigCase{"no line end at all", "TIMECHAR=b", Markers('~', 'b')},
        ConfigCase{"Ctrl-Z inside a line", "DATECHAR=a\x1ATIMECHAR=b", Markers('a', '`')},
        ConfigCase{"Ctrl-Z on its own line", "DATECHAR=a\r\n\x1A\r\nNODISPLAY\r\n", Markers('a', '`')},
        ConfigCase{"Ctrl-Z first", "\x1ANODISPLAY", Effect{}},
        // Only the first 80 characters of a line are read.
        ConfigCase{"a value beyond column 80", std::string(80, ' ') + "NODISPLAY\r\n", Display(true)},
        ConfigCase{"a key that crosses column 80", std::string(75, ' ') + "NODISPLAY", Display(true)},
        ConfigCase{"a key that ends at column 80", std::string(71, ' ') + "NODISPLAY", Display(false)},
        ConfigCase{"the marker at column 80", kLongPrefix + "DATECHAR=QZZZZZZ", Dates('Q')},
        ConfigCase{"the line after a long one", std::string(300, 'x') + "\r\nNODISPLAY", Display(false)},
        ConfigCase{"many lines", std::string(20000, '\n') + "DATECHAR=%\r\n", Dates('%')}));

TEST_F(ConfigReader, AnyBytesAreReadToTheEnd) {
  std::string bytes;
  // 7919 is odd, so each run of 256 steps gives every byte value once, and i / 256 shifts the
  // pattern from run to run.
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 7919 + i / 256) % 256);
  // A Ctrl-Z would end the file early. About 69,700 bytes remain, still more than a 16-bit count
  // can hold.
  bytes.erase(std::remove(bytes.begin(), bytes.end(), '\x1A'), bytes.end());
  // The leading line end closes the last line of noise, so the key starts in column 1; being last,
  // it also overrides any marker the noise set.
  Read(bytes + "\r\nTIMECHAR=!\r\n");
  EXPECT_EQ(Settings.TimeChar, '!');
}

TEST_F(ConfigReader, NoFileKeepsTheDefaultsAndLogs) {
  Settings.Country = 0;
  ReadConfig();
  EXPECT_TRUE(Settings.DisplayOn);
  EXPECT_EQ(Settings.DateChar, '~');
  // The log is searched, not compared whole, because its header and entry carry the current date
  // or time.
  const std::string log = ReadFile(directory_ + "QUILLO.ERR");
  EXPECT_NE(log.find(" : QUILLO.CFG not found! Used defaults\r\n"), std::string::npos) << log;
}

TEST(ConfigMarkers, SetDefaultMarkersPutsBackTildeAndGrave) {
  // Other values go in first, so the test cannot pass on the defaults already there.
  Settings.DateChar = 'a';
  Settings.TimeChar = 'b';
  SetDefaultMarkers();
  EXPECT_EQ(Settings.DateChar, 0x7E);
  EXPECT_EQ(Settings.TimeChar, 0x60);
}

}  // namespace
