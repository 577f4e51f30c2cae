// The driver's own paths, run through the built binary: start-up banner,
// argument checks, the invalid command, the farewell and the exit codes.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "support/pty_run.h"
#include "support/run_binary.h"
#include "support/transcript_lines.h"

namespace {

const char* const kFarewell = kFarewellLine;
// The screen says "Using defaults..." while the log entry says "Used defaults", so the log text is
// spelled out on its own in the refusal test.
const char kNoConfig[] = "QUILLO.CFG not found! Using defaults...";

// The transcript after the banner, checking the "Compiled: " line.
std::vector<std::string> AfterBanner(const RunResult& result) {
  const std::vector<std::string> lines = SplitLines(result.out);
  EXPECT_GE(lines.size(), 3u) << result.out;
  // EXPECT_GE records a failure but lets the function go on, so this guard keeps lines[1] from
  // being read when the output is too short.
  if (lines.size() >= 2) {
    EXPECT_EQ(lines[1].rfind("Compiled: ", 0), 0u) << lines[1];
    // "Compiled: " is 10 characters and the stamp 26, which makes 36.
    EXPECT_EQ(lines[1].size(), 36u) << "the build stamp is 26 characters";
  }
  return LinesAfterBanner(result);
}

// Gives the texts of the log's entries without their date and time, one per line, so that tests
// can compare them without fixing the clock. The header and the rule under it are left out because
// they don't start with ">  ".
std::string LogLines(const std::string& dir) {
  const std::string log = ReadFile(dir + "/QUILLO.ERR");
  std::string entries;
  for (const std::string& line : SplitLines(log)) {
    // The first " : " ends the time, whose own colons have no blanks around them. A later colon,
    // as in "BBS: Could not find LOGO", stays in the text.
    const auto colon = line.find(" : ");
    // The prefix test comes first and fails on an empty line, so back() is never called on one.
    if (line.rfind(">  ", 0) == 0 && colon != std::string::npos && line.back() == '\r') {
      // In ">  01/22/96 - 14:05:09 : text\r" the separator is at 22, so the text starts at 25. The
      // length takes off the 22 characters before the separator, its 3 and the final '\r'.
      entries += line.substr(colon + 3, line.size() - colon - 4) + "\n";
    }
  }
  return entries;
}

TEST(Driver, NoArgumentShowsTheBannerAndEndsWith100) {
  const RunResult result = RunQuillo({});
  EXPECT_EQ(result.status, 100);
  EXPECT_EQ(AfterBanner(result), (std::vector<std::string>{"QUILLO ? for Help", "", kFarewell}));
}

// A missing configuration is logged in QUILLO.ERR, so the absence of that file in an empty
// directory shows that none was looked for.
TEST(Driver, NoArgumentReadsNoConfiguration) {
  const std::string dir = MakeTempDir();
  RunOptions options;
  options.directory = dir;
  RunQuillo(options);
  EXPECT_FALSE(PathExists(dir + "/QUILLO.ERR"));
}

// One refused command line and its outcome. args must hold at least one word, because the test's
// name is built from the first.
struct RefusalCase {
  std::vector<std::string> args;
  std::vector<std::string> screen;  // lines after the configuration line
  std::string logged;               // entries after the configuration entry
  int status;
};

// GoogleTest prints a parameter through this operator when a case fails. It has to be in the same
// namespace as RefusalCase to be found.
std::ostream& operator<<(std::ostream& out, const RefusalCase& c) {
  for (const std::string& arg : c.args) out << arg << ' ';
  return out << "-> " << c.status;
}

class DriverRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Each case runs in a fresh directory without QUILLO.CFG. The not-found line and its log entry
// therefore come first every time and are added here, not in the table. An empty logged means that
// the configuration entry is the only one.
TEST_P(DriverRefusal, ShowsItsMessageLogsAndEnds) {
  const RefusalCase& c = GetParam();
  const std::string dir = MakeTempDir();
  RunOptions options;
  options.args = c.args;
  options.directory = dir;
  const RunResult result = RunQuillo(options);
  EXPECT_EQ(result.status, c.status);
  std::vector<std::string> expected = {kNoConfig};
  expected.insert(expected.end(), c.screen.begin(), c.screen.end());
  expected.push_back("");
  expected.push_back(kFarewell);
  EXPECT_EQ(AfterBanner(result), expected);
  EXPECT_EQ(LogLines(dir), "QUILLO.CFG not found! Used defaults\n" + c.logged);
}

// Exit codes differ by command: the BBS and TEXT refusals end with 0, the others here with 99. BBS
// and TEXT show the name in capitals, while DATENAME and DOYNAME keep it as typed, and DATENAME
// leaves out the prefix: "ABC/x.log" is reported as x.log.
INSTANTIATE_TEST_SUITE_P(
    Table, DriverRefusal,
    ::testing::Values(
        RefusalCase{{"BBS"}, {"A filename must be given..."}, "No filename given for \"BBS\" command\n", 0},
        RefusalCase{{"TEXT"}, {"A filename must be given..."}, "No filename given for \"TEXT\" command\n", 0},
        RefusalCase{{"BBS", "C:\\BBS.DIR\\LOGO"}, {"You cannot include an extension!"}, "", 0},
        RefusalCase{{"bbs", "logo"},
                    {"Could not locate Ansi or Ascii screen LOGO", "Be sure path is correct!"},
                    "BBS: Could not find LOGO\n", 0},
        RefusalCase{{"TEXT", "news.txt"},
                    {"Could not locate file: NEWS.TXT", "Be sure path is correct!"},
                    "TEXT: Could not find NEWS.TXT\n", 0},
        RefusalCase{{"DATENAME"}, {"Must supply a filename"}, "DATENAME: No filename given\n", 99},
        RefusalCase{{"DATENAME", "a", "b"}, {"Must supply a filename"}, "DATENAME: No filename given\n", 99},
        RefusalCase{{"DOYNAME"}, {"Must supply a filename"}, "DOYNAME: No filename given\n", 99},
        RefusalCase{{"DATENAME", "ABC/x.log"}, {"Could not find: x.log"}, "DATENAME: Could not find x.log\n", 99},
        RefusalCase{{"DOYNAME", "ra.log"}, {"Could not find: ra.log"}, "DOYNAME: Could not find ra.log\n", 99},
        RefusalCase{{"D2J"}, {"Must supply date!"}, "", 99},
        RefusalCase{{"DATE", "1", "2"}, {"Must supply date!"}, "", 99},
        RefusalCase{{"J2D"}, {"Must supply a numerical Julian date"}, "", 99},
        RefusalCase{{"showcfgx"},
                    {"Invalid Command: [ SHOWCFGX ]  ? for HELP",
                     "Quillo is free software: use it and pass it on at no charge."},
                    "", 99}),
    [](const ::testing::TestParamInfo<RefusalCase>& param_info) {
      // The index keeps names unique where a command appears more than once: the fifth row becomes
      // "4_TEXT".
      std::string name = std::to_string(param_info.index) + "_" + param_info.param.args[0];
      for (char& c : name) {
        // Test names may hold only letters, digits and underscores. The cast is needed because
        // isalnum is undefined for negative char values.
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(Driver, TextFindsAnyFileMatchingAWildcard) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/news.txt", "plain\n");
  RunOptions options;
  options.args = {"TEXT", "*.TXT"};
  options.directory = dir;
  const RunResult result = RunQuillo(options);
  EXPECT_EQ(result.status, 0);
  // TEXT also ends with 0 when it finds nothing, so only the missing message proves that *.TXT
  // matched news.txt.
  EXPECT_EQ(result.out.find("Could not locate file"), std::string::npos) << result.out;
}

TEST(Driver, NoDisplaySilencesOnlyTheFarewell) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", "NODISPLAY\r\n");
  RunOptions options;
  options.args = {"D2J"};
  options.directory = dir;
  const RunResult result = RunQuillo(options);
  EXPECT_EQ(result.status, 99);
  // The configuration exists, so there is no not-found line. The error message stays, and the
  // blank line goes together with the farewell.
  EXPECT_EQ(AfterBanner(result), (std::vector<std::string>{"Must supply date!"}));
}

TEST(Driver, ShowDateEndsWithoutFarewell) {
  RunOptions options;
  options.args = {"SHOWDATE"};
  options.faketime = "1996-01-22 14:05:09";
  const RunResult result = RunQuillo(options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(AfterBanner(result), (std::vector<std::string>{kNoConfig, "01/22/96"}));
}

TEST(Driver, AWordTooLongForATextIsRefusedBeforeAnythingRuns) {
  const std::string dir = MakeTempDir();
  // 300 + 4 = 304 bytes, the number the error message must give.
  const std::string name = std::string(300, 'n') + ".txt";
  // Cut to 255 bytes the name would be this other, existing file.
  WriteFile(dir + "/" + name.substr(0, 255), "keep ~old~\n");
  RunOptions options;
  options.args = {"TEXT", name};
  options.directory = dir;
  const RunResult result = RunQuillo(options);
  EXPECT_EQ(result.status, 99);
  EXPECT_EQ(result.err, "quillo: argument 2 is 304 bytes long, more than the 255 bytes a word may have\n");
  EXPECT_EQ(ReadFile(dir + "/" + name.substr(0, 255)), "keep ~old~\n");
  // What counts is bytes in UTF-8: 96 Chinese characters are 288 bytes.
  std::string chinese;
  // Three bytes each: 96 * 3 = 288, and ".txt" makes 292.
  for (int i = 0; i < 96; ++i) chinese += "\xe6\x96\x87";  // U+6587
  options.args = {"TEXT", chinese + ".txt"};
  EXPECT_EQ(RunQuillo(options).err, "quillo: argument 2 is 292 bytes long, more than the 255 bytes a word may have\n");
  // Words past the third are never read, whatever their length.
  options.args = {"SHOWDATE", "x", "y", std::string(1000, 'z')};
  EXPECT_EQ(RunQuillo(options).status, 0);
}

TEST(Driver, OddWordsNeverCrashIt) {
  const std::vector<std::vector<std::string>> lines = {
      {std::string(4000, 'x')},
      {"\xff\xfe\x01\x07", std::string(300, '/'), "\x1b[2J"},
      {"DATENAME", std::string(600, '/')},
      {"BBS", std::string(1000, 'A')},
      {"DATE", std::string(400, '9')},
      {""},
  };
  for (const auto& args : lines) {
    RunOptions options;
    options.args = args;
    const RunResult result = RunQuillo(options);
    // Any other status fails, including 100, the one for no argument: an empty word still counts
    // as a word.
    EXPECT_TRUE(result.status == 0 || result.status == 99) << args[0].substr(0, 20) << ": " << result.status;
    // An escape character passed as an argument must not come back on the screen, where a terminal
    // would obey it.
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
  }
}

// Runs quillo with `args` on an 80 x 25 pty, where the alert tone rings
// the terminal bell once for each of its beeps; gives all it wrote.
std::string OutputOnTerminal(const std::vector<std::string>& args, const char* config) {
  const std::string dir = MakeTempDir();
  // Null leaves the directory without a configuration; an empty string creates an empty file,
  // which avoids the not-found line.
  if (config != nullptr) WriteFile(dir + "/QUILLO.CFG", config);
  int master = -1;
  const pid_t pid = StartOnPty(args, dir, master);
  std::string output;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{master, POLLIN, 0};
    // The short wait returns control to the loop, so that a silent program cannot hold it past the
    // deadline.
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    // On Linux, reading the master side fails with an error instead of giving 0 once the program's
    // side is closed, so both count as the end.
    if (n <= 0) break;  // the program has ended
    output.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return output;
}

struct ToneCase {
  std::vector<std::string> args;
  const char* config;   // QUILLO.CFG, none when null
  const char* message;  // the start of the line the tone comes before
  int bells;            // three for each alert tone
};

// The alert tone sounds before the driver's messages and the D2J and DATE
// errors, also under NODISPLAY; the not-found line of the configuration
// and J2D's invalid number have none.
TEST(Driver, TheAlertToneSoundsBeforeErrorMessagesOnly) {
  const ToneCase cases[] = {
      {{}, nullptr, "QUILLO ?", 3},
      {{"TIME"}, nullptr, "QUILLO.CFG not found!", 0},
      {{"nope"}, "", "Invalid", 3},
      {{"DATENAME"}, "", "Must", 3},
      {{"BBS", "logo"}, "", "Could", 3},
      {{"D2J"}, "NODISPLAY\r\n", "Must", 3},
      {{"D2J", "1/32/96"}, "", "Invalid", 3},
      {{"DATE", "1/32/96"}, "NODISPLAY\r\n", "Invalid", 3},
      {{"J2D", "x"}, "", "Invalid", 0},
  };
  for (const ToneCase& c : cases) {
    const std::string output = OutputOnTerminal(c.args, c.config);
    const std::string what = c.args.empty() ? "(no argument)" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
    int bells = 0;
    for (const char ch : output) bells += ch == '\a';
    EXPECT_EQ(bells, c.bells) << what;
    const size_t message = output.find(c.message);
    // This must stop the case: npos is the largest size_t, so the order check below would pass for
    // a message that never appeared.
    ASSERT_NE(message, std::string::npos) << what;
    if (bells > 0) {
      // rfind gives the last bell, so all the beeps must come before the message, not just the
      // first.
      EXPECT_LT(output.rfind('\a'), message) << what << ": the tone comes first";
    }
  }
}

}  // namespace
