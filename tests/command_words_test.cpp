// Every place that lists the command words names exactly the words of the
// command table: the usage of --help, the man page, the manual for batch
// files made from its source, the command help and both shell completions.
// A word added to or dropped from the command table fails here until every
// list follows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "app/command_table.h"
#include "support/run_binary.h"
#include "support/transcript_lines.h"

namespace {

using Words = std::set<std::string>;

const std::string kSource = QUILLO_SOURCE_DIR;

Words DispatchWords() {
  Words words;
  for (int i = 0; i < kCommandCount; ++i) words.insert(kCommandTable[i].Word);
  return words;
}

std::string FirstToken(const std::string& text) { return text.substr(0, text.find_first_of(" \t")); }

Words UsageWords() {
  RunOptions options;
  options.args = {"--help"};
  Words words;
  for (const std::string& line : SplitLines(RunQuillo(options).out)) {
    if (line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ') words.insert(FirstToken(line.substr(2)));
  }
  return words;
}

// The tags of the COMMANDS section: `.TP` and then `.B WORD`, `.BI WORD ...`
// or `.BR WORD ...`.
Words ManPageWords() {
  std::istringstream page(ReadFile(kSource + "/doc/quillo.1.in"));
  Words words;
  bool in_commands = false;
  bool tag_next = false;
  for (std::string line; std::getline(page, line);) {
    if (line.rfind(".SH", 0) == 0) in_commands = line == ".SH COMMANDS";
    if (!in_commands) continue;
    if (tag_next && line.rfind(".B", 0) == 0) words.insert(FirstToken(line.substr(line.find(' ') + 1)));
    tag_next = line == ".TP";
  }
  return words;
}

// The manual for batch files (QUILLO.TXT of the DOS and Windows packages),
// rendered from the man page's source at configure time: the tags of its
// COMMANDS section, the lines indented by exactly seven blanks whose first
// word is a command word's letters.
Words ManualWords() {
  const std::string build = std::string(QUILLO_BINARY).substr(0, std::string(QUILLO_BINARY).rfind('/'));
  std::istringstream manual(ReadFile(build + "/package-texts/QUILLO.TXT"));
  Words words;
  bool in_commands = false;
  for (std::string line; std::getline(manual, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != ' ') in_commands = line == "COMMANDS";
    if (!in_commands || line.rfind("       ", 0) != 0 || line.size() < 8 || line[7] == ' ') continue;
    const std::string word = FirstToken(line.substr(7));
    if (word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789?") == std::string::npos) words.insert(word);
  }
  return words;
}

Words HelpTextWords() {
  RunOptions options;
  options.args = {"?"};
  Words words;
  for (const std::string& line : SplitLines(RunQuillo(options).out)) {
    if (line.rfind("QUILLO ", 0) == 0) words.insert(FirstToken(line.substr(7)));
  }
  return words;
}

Words CompletionWords(const std::string& command) {
  const std::string out = MakeTempDir() + "/offered";
  EXPECT_EQ(std::system((command + " > '" + out + "'").c_str()), 0) << command;
  std::istringstream offered(ReadFile(out));
  Words words;
  for (std::string word; offered >> word;) words.insert(word);
  return words;
}

TEST(CommandWords, EveryListNamesExactlyTheDispatchedWords) {
  const Words dispatched = DispatchWords();
  ASSERT_EQ(dispatched.size(), static_cast<size_t>(kCommandCount)) << "a word in two rows";
  EXPECT_EQ(UsageWords(), dispatched) << "quillo --help";
  EXPECT_EQ(ManPageWords(), dispatched) << "doc/quillo.1.in";
  EXPECT_EQ(ManualWords(), dispatched) << "the batch-file manual QUILLO.TXT";
  // The help names every word but '?', the one that shows it.
  Words without_help = dispatched;
  without_help.erase("?");
  EXPECT_EQ(HelpTextWords(), without_help) << "quillo '?'";
  EXPECT_EQ(CompletionWords("bash -c '. \"" + kSource + "/shell/quillo-completion.bash\"; COMP_WORDS=(quillo \"\"); "
                            "COMP_CWORD=1; _quillo; printf \"%s\\n\" \"${COMPREPLY[@]}\"'"),
            dispatched)
      << "bash completion";
  // compadd stands in for zsh's completion system: it prints what it is
  // offered after its options.
  EXPECT_EQ(CompletionWords("zsh -fc 'compadd() { while [[ $1 != -- ]]; do shift; done; shift; print -rl -- \"$@\"; }; "
                            "words=(quillo \"\"); CURRENT=2; . \"" + kSource + "/shell/_quillo\"'"),
            dispatched)
      << "zsh completion";
}

}  // namespace
