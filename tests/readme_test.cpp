// The README's examples run as written: every `$ command` of its sessions
// runs in one shell at the README's date, and what it prints must be the
// lines that follow it in the README. The files it and the architecture
// notes name exist.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/transcript_lines.h"

namespace {

constexpr char kReadmeDate[] = "1996-01-22 14:05:09";
constexpr char kPrompt[] = "    $ ";
constexpr char kIndent[] = "    ";
constexpr char kMarker = '\x01';

struct Example {
  int line;  // in the README, for the failure message
  std::string command;
  std::vector<std::string> output;
};

std::string Readme() { return ReadFile(std::string(QUILLO_SOURCE_DIR) + "/README.md"); }

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// The commands and their output: a prompt line, then the indented lines up
// to the next prompt or the end of the block (an empty line inside a block
// is an empty output line).
std::vector<Example> Examples(const std::string& readme) {
  const std::vector<std::string> lines = SplitLines(readme);
  std::vector<Example> examples;
  bool in_session = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (StartsWith(line, kPrompt)) {
      examples.push_back({static_cast<int>(i + 1), line.substr(sizeof kPrompt - 1), {}});
      in_session = true;
    } else if (in_session && StartsWith(line, kIndent)) {
      examples.back().output.push_back(line.substr(sizeof kIndent - 1));
    } else if (in_session && line.empty() && i + 1 < lines.size() && StartsWith(lines[i + 1], kIndent) &&
               !StartsWith(lines[i + 1], kPrompt)) {
      examples.back().output.push_back("");
    } else {
      in_session = false;
    }
  }
  return examples;
}

// A line as the README can show it: the build stamp differs from build to
// build, and a DOS text line's carriage return does not show.
std::string WithoutBuildStamp(std::string line) {
  static const std::regex stamp("^Compiled: \\d\\d-[A-Z][a-z]{2}-\\d{4} at \\d\\d:\\d\\d:\\d\\d [ap]m$");
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return std::regex_match(line, stamp) ? "Compiled: (the build's date and time)" : line;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += WithoutBuildStamp(line) + "\n";
  return text;
}

TEST(Readme, TheExamplesGiveWhatTheReadmeShows) {
  const std::vector<std::string> clock = FrozenClockEnv(kReadmeDate);
  if (clock.empty()) GTEST_SKIP() << "the clock library (faketime) is not installed";
  QUILLO_SKIP_UNDER_EMULATOR("the README's shell session");
  const std::vector<Example> examples = Examples(Readme());
  ASSERT_FALSE(examples.empty()) << "the README's sessions were not found";

  // A fresh directory with no configuration, the shell integration where
  // the README sources it, and `quillo` on PATH at the README's date.
  const std::string dir = MakeTempDir();
  ASSERT_EQ(symlink((std::string(QUILLO_SOURCE_DIR) + "/shell").c_str(), (dir + "/shell").c_str()), 0);
  const std::string bin = MakeTempDir();
  std::string wrapper = "#!/bin/sh\nexec env";
  for (const std::string& e : clock) wrapper += " '" + e + "'";
  WriteFile(bin + "/quillo", wrapper + " '" QUILLO_BINARY "' \"$@\"\n");
  chmod((bin + "/quillo").c_str(), 0755);

  std::string script = "exec 2>&1\n";
  for (const Example& example : examples) script += "printf '\\001\\n'\n" + example.command + "\n";
  RunOptions options;
  options.binary = "/bin/bash";
  options.args = {"-c", script};
  options.directory = dir;
  options.env = {"PATH=" + bin + ":/usr/bin:/bin", "QUILLO_HOME=" + dir, "TMPDIR=" + dir, "HOME=" + dir};
  const RunResult result = RunQuillo(options);

  // The output of each command, split at the markers.
  std::vector<std::string> outputs;
  std::istringstream in(result.out);
  std::string line;
  while (std::getline(in, line)) {
    if (line == std::string(1, kMarker)) {
      outputs.emplace_back();
    } else if (!outputs.empty()) {
      outputs.back() += WithoutBuildStamp(line) + "\n";
    }
  }
  ASSERT_EQ(outputs.size(), examples.size()) << result.out;
  for (size_t i = 0; i < examples.size(); ++i) {
    EXPECT_EQ(outputs[i], Joined(examples[i].output))
        << "README.md line " << examples[i].line << ": $ " << examples[i].command;
  }
}

// The files and directories the README and the architecture notes point to.
TEST(Readme, TheFilesItNamesExist) {
  const std::string build = std::string(QUILLO_BINARY).substr(0, std::string(QUILLO_BINARY).rfind('/'));
  static const std::regex quoted("`([^`]*)`");
  for (const char* document : {"README.md", "docs/ARCHITECTURE.md"}) {
    const std::string text = ReadFile(std::string(QUILLO_SOURCE_DIR) + "/" + document);
    int checked = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it) {
      std::string path = (*it)[1];
      if (StartsWith(path, "man ")) path = path.substr(4);
      std::string where;
      if (StartsWith(path, "./build/")) {
        where = build + "/" + path.substr(8);
      } else {
        for (const char* top :
             {"scripts/", "shell/", "doc/", "docs/", "tests/", "fuzz/", "bench/", ".ci/", "src/", "cmake/"}) {
          if (StartsWith(path, top)) where = std::string(QUILLO_SOURCE_DIR) + "/" + path;
        }
      }
      if (where.empty()) continue;
      EXPECT_TRUE(PathExists(where)) << document << " names " << path;
      ++checked;
    }
    EXPECT_GT(checked, 0) << document;
  }
}

}  // namespace
