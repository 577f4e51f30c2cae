// The install tree: `cmake --install` into a temporary prefix puts the
// binary, the man page, the shell integration and the completion in place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "support/run_binary.h"

namespace {

std::string BuildDirectory() {
  const std::string binary = QUILLO_BINARY;
  return binary.substr(0, binary.rfind('/'));
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

TEST(Install, PutsEveryFileUnderThePrefix) {
  const std::string prefix = MakeTempDir();
  ASSERT_EQ(Shell("cmake --install '" + BuildDirectory() + "' --prefix '" + prefix + "' >/dev/null"), 0);
  EXPECT_TRUE(PathExists(prefix + "/bin/quillo"));
  EXPECT_TRUE(PathExists(prefix + "/share/man/man1/quillo.1"));
  EXPECT_TRUE(PathExists(prefix + "/share/bash-completion/completions/quillo"));
  if (PathExists(std::string(QUILLO_SOURCE_DIR) + "/shell/quillo.sh")) {
    EXPECT_TRUE(PathExists(prefix + "/share/quillo/quillo.sh"));
  }
  EXPECT_TRUE(PathExists(prefix + "/share/zsh/site-functions/_quillo"));
  EXPECT_TRUE(PathExists(prefix + "/share/doc/quillo/LICENSE"));
  for (const char* sample : {"LOGO.ANS", "LOGO.ASC", "QU_BBS.BAT", "QU_BBS.CMD"}) {
    EXPECT_TRUE(PathExists(prefix + "/share/doc/quillo/examples/" + sample)) << sample;
  }
  // The README, headed by this install's paths.
  const std::string readme = ReadFile(prefix + "/share/doc/quillo/README.md");
  EXPECT_EQ(readme.rfind("This install: the program " + prefix + "/bin/quillo", 0), 0u) << readme.substr(0, 300);
  EXPECT_NE(readme.find(". " + prefix + "/share/quillo/quillo.sh"), std::string::npos);
  // The man page names this install's paths, never another prefix.
  const std::string page = ReadFile(prefix + "/share/man/man1/quillo.1");
  EXPECT_NE(page.find(". " + prefix + "/share/quillo/quillo.sh"), std::string::npos);
  EXPECT_EQ(page.find("/usr/local"), std::string::npos);
  EXPECT_EQ(page.find('@'), std::string::npos) << "a placeholder was left";
  // Every installed path it names is there.
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    const size_t start = line.find(prefix + "/");
    if (start == std::string::npos) continue;
    std::string path = line.substr(start, line.find_first_of("\" ", start) - start);
    for (size_t dash; (dash = path.find("\\-")) != std::string::npos;) path.erase(dash, 1);  // groff's \-
    EXPECT_TRUE(PathExists(path)) << "the man page names " << path;
  }
  // The man page renders without a warning.
  EXPECT_EQ(Shell("test -z \"$(groff -man -ww -z '" + prefix + "/share/man/man1/quillo.1' 2>&1)\""), 0);
  // The installed binary runs from there, its files in the user's directory.
  RunOptions options;
  options.binary = prefix + "/bin/quillo";
  options.args = {"SHOWCFG"};
  const RunResult result = RunQuillo(options);
  EXPECT_EQ(result.status, 0);
}

TEST(Install, CompletionOffersTheCommandWords) {
  const std::string script = std::string(QUILLO_SOURCE_DIR) + "/shell/quillo-completion.bash";
  const std::string command =
      "bash -c 'set -e; . \"" + script + "\"; COMP_WORDS=(quillo sho); COMP_CWORD=1; _quillo; "
      "test \"${COMPREPLY[*]}\" = \"SHOWCFG SHOWDATE\"; COMP_WORDS=(quillo calendar \"\"); COMP_CWORD=2; "
      "_quillo; test \"${COMPREPLY[*]}\" = \"E J\"'";
  EXPECT_EQ(Shell(command), 0);
}

// File names keep their blanks, DATENAME's file is completed after its
// prefix, and BBS offers its screens by name (and directories to go on in).
TEST(Install, CompletionOffersFilesAsTheCommandsTakeThem) {
  const std::string dir = MakeTempDir();
  for (const char* name : {"my file.txt", "LOGO.ANS", "LOGO.asc", "other.ans", "notes.txt"}) {
    WriteFile(dir + "/" + name, "");
  }
  ASSERT_EQ(Shell("mkdir '" + dir + "/sub dir'"), 0);
  const std::string script = std::string(QUILLO_SOURCE_DIR) + "/shell/quillo-completion.bash";
  const struct {
    const char* words;  // bash words after quillo; the last is completed
    const char* offered;
  } cases[] = {{"text my", "[my file.txt]"},
               {"DATENAME RA/my", "[RA/my file.txt]"},
               {"datename RA/s", "[RA/sub dir]"},
               {"bbs \"\"", "[LOGO][other][sub dir]"},
               {"BBS lo", ""},
               {"BBS LO", "[LOGO]"},
               {"text notes.txt n", "[NOMARKS]"}};
  for (const auto& c : cases) {
    const std::string out = dir + "/offered";
    ASSERT_EQ(Shell("cd '" + dir + "' && bash -c '. \"" + script + "\"; COMP_WORDS=(quillo " + c.words +
                    "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _quillo; "
                    "printf \"[%s]\\n\" \"${COMPREPLY[@]}\" | LC_ALL=C sort | tr -d \"\\n\"' > '" + out + "'"),
              0);
    std::string offered = ReadFile(out);
    if (offered == "[]") offered.clear();
    EXPECT_EQ(offered, c.offered) << c.words;
  }
}

TEST(Install, AStagedInstallNamesItsFinalPaths) {
  const std::string stage = MakeTempDir();
  ASSERT_EQ(Shell("DESTDIR='" + stage + "' cmake --install '" + BuildDirectory() + "' --prefix /opt/quillo >/dev/null"),
            0);
  const std::string page = ReadFile(stage + "/opt/quillo/share/man/man1/quillo.1");
  EXPECT_NE(page.find(". /opt/quillo/share/quillo/quillo.sh"), std::string::npos);
  EXPECT_EQ(page.find(stage), std::string::npos);
}

TEST(Install, ZshCompletionOffersTheCommandWords) {
  const std::string script = std::string(QUILLO_SOURCE_DIR) + "/shell/_quillo";
  // compadd stands in for zsh's completion system: it prints what it is offered.
  const std::string out_dir = MakeTempDir();
  const std::string out = out_dir + "/offered";
  ASSERT_EQ(Shell("zsh -fc 'compadd() { print -r -- \"$*\"; }; _files() { print files; }; "
                  "words=(quillo sho); CURRENT=2; . \"" + script + "\"; "
                  "words=(quillo calendar \"\"); CURRENT=3; . \"" + script + "\"; "
                  "words=(quillo text \"\"); CURRENT=3; . \"" + script + "\"' > '" + out + "'"),
            0);
  const std::string offered = ReadFile(out);
  EXPECT_NE(offered.find("-- SHOWCFG SHOWDATE TIME DOW"), std::string::npos) << offered;
  EXPECT_NE(offered.find("-- E J\n"), std::string::npos) << offered;
  EXPECT_NE(offered.find("files\n"), std::string::npos) << offered;
}

// The README's fpath line for an install in ~/.local makes zsh's completion
// system find the completion: compinit binds it to quillo.
TEST(Install, TheReadmesFpathLineLetsZshFindTheCompletion) {
  const std::string readme = ReadFile(std::string(QUILLO_SOURCE_DIR) + "/README.md");
  const size_t at = readme.find("    fpath=(~/.local/");
  ASSERT_NE(at, std::string::npos) << "README.md gives no fpath line for a ~/.local install";
  const std::string line = readme.substr(at + 4, readme.find('\n', at) - at - 4);
  const std::string home = MakeTempDir();
  ASSERT_EQ(Shell("cmake --install '" + BuildDirectory() + "' --prefix '" + home + "/.local' >/dev/null"), 0);
  const std::string out = home + "/bound";
  ASSERT_EQ(Shell("HOME='" + home + "' zsh -fc '" + line + "; autoload -Uz compinit; compinit -u -d \"$HOME/dump\"; "
                  "print -r -- ${_comps[quillo]}' > '" + out + "' 2>&1"),
            0);
  EXPECT_EQ(ReadFile(out), "_quillo\n") << line;
}

// What the README says of bash: bash-completion loads the completion of a
// ~/.local install by itself, from the user's own completions folder.
TEST(Install, BashCompletionFindsALocalInstallByItself) {
  const std::string loader = "/usr/share/bash-completion/bash_completion";
  if (!PathExists(loader)) GTEST_SKIP() << "bash-completion is not installed (scripts/install-deps installs it)";
  const std::string home = MakeTempDir();
  ASSERT_EQ(Shell("cmake --install '" + BuildDirectory() + "' --prefix '" + home + "/.local' >/dev/null"), 0);
  const std::string out = home + "/bound";
  ASSERT_EQ(Shell("env -i HOME='" + home + "' PATH=/usr/bin:/bin bash --norc -c '. " + loader +
                  "; _completion_loader quillo; complete -p quillo' > '" + out + "' 2>&1"),
            0);
  EXPECT_NE(ReadFile(out).find(" -F _quillo quillo"), std::string::npos) << ReadFile(out);
}

}  // namespace
