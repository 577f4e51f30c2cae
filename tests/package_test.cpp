// The Debian package: `cpack -G DEB` in the build directory packs the
// program, its man page, the shell integration and the completion under
// /usr, with the control fields apt needs, into quillo_<version>_<arch>.deb.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/build_setup.h"
#include "support/run_binary.h"
#include "support/transcript_lines.h"

namespace {

std::string BuildDirectory() {
  const std::string binary = QUILLO_BINARY;
  return binary.substr(0, binary.rfind('/'));
}

// What `command` writes on its standard output, without the last newline.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The version the program shows in its banner, "Quillo 1.03  Date ...".
std::string ProgramVersion() {
  const std::vector<std::string> lines = SplitLines(RunQuillo({}).out);
  if (lines.empty()) return "";
  std::istringstream banner(lines[0]);
  std::string name, version;
  banner >> name >> version;
  return version;
}

class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string command = std::string(QUILLO_CPACK) + " -G DEB --config '" + BuildDirectory() +
                                "/CPackConfig.cmake' -B '" + out_.path() + "' >'" + out_.path() + "/log' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(out_.path() + "/log");
    deb_ = out_.path() + "/quillo_" + ProgramVersion() + "_" QUILLO_PACKAGE_ARCHITECTURE ".deb";
    ASSERT_TRUE(PathExists(deb_)) << Output("ls '" + out_.path() + "'");
  }
  std::string Field(const std::string& name) { return Output("dpkg-deb -f '" + deb_ + "' " + name); }

  TempDir out_;
  std::string deb_;
};

TEST_F(Package, HoldsTheProgramAndItsFilesUnderUsr) {
  std::set<std::string> files;
  std::istringstream listing(Output("dpkg-deb -c '" + deb_ + "'"));
  for (std::string line; std::getline(listing, line);) {
    const std::string path = line.substr(line.rfind(' ') + 1);
    EXPECT_EQ(path.rfind("./usr/", 0), 0u) << line;
    EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
    files.insert(path);
  }
  for (const char* path : {"./usr/bin/quillo", "./usr/share/man/man1/quillo.1.gz",
                           "./usr/share/bash-completion/completions/quillo", "./usr/share/zsh/vendor-completions/_quillo",
                           "./usr/share/quillo/quillo.sh",
                           "./usr/share/doc/quillo/copyright", "./usr/share/doc/quillo/changelog.gz",
                           "./usr/share/doc/quillo/README.md.gz", "./usr/share/doc/quillo/examples/LOGO.ANS",
                           "./usr/share/doc/quillo/examples/LOGO.ASC", "./usr/share/doc/quillo/examples/QU_BBS.BAT",
                           "./usr/share/doc/quillo/examples/QU_BBS.CMD"}) {
    EXPECT_EQ(files.count(path), 1u) << path;
  }
  // What is packed is what the source holds, the man page compressed and
  // naming the package's own paths.
  const std::string root = out_.path() + "/root";
  ASSERT_EQ(std::system(("dpkg-deb -x '" + deb_ + "' '" + root + "'").c_str()), 0);
  const std::string source = QUILLO_SOURCE_DIR;
  std::string page = ReadFile(source + "/doc/quillo.1.in");
  // The zsh completion in Debian's own place, which its zsh searches.
  const std::string zsh_place = "@QUILLO_ZSH_COMPLETION_DIR@";
  for (size_t at; (at = page.find(zsh_place)) != std::string::npos;) {
    page.replace(at, zsh_place.size(), "/usr/share/zsh/vendor-completions");
  }
  for (size_t at; (at = page.find("@QUILLO_DATADIR@")) != std::string::npos;) page.replace(at, 16, "/usr/share");
  EXPECT_EQ(Output("zcat '" + root + "/usr/share/man/man1/quillo.1.gz'") + "\n", page);
  EXPECT_EQ(ReadFile(root + "/usr/share/quillo/quillo.sh"), ReadFile(source + "/shell/quillo.sh"));
  EXPECT_EQ(ReadFile(root + "/usr/share/doc/quillo/examples/LOGO.ANS"), ReadFile(source + "/packaging/samples/LOGO.ANS"));
  // The licence: MIT, its SPDX name in the machine-readable copyright file
  // (the text of LICENSE is there, not beside it).
  const std::string copyright = ReadFile(root + "/usr/share/doc/quillo/copyright");
  EXPECT_NE(copyright.find("\nLicense: MIT\n Permission is hereby granted"), std::string::npos) << copyright;
  EXPECT_FALSE(PathExists(root + "/usr/share/doc/quillo/LICENSE"));
  EXPECT_FALSE(PathExists(root + "/usr/share/zsh/site-functions"));
  const std::string readme = Output("zcat '" + root + "/usr/share/doc/quillo/README.md.gz'");
  EXPECT_NE(readme.find(". /usr/share/quillo/quillo.sh"), std::string::npos) << "it names the package's paths";
  EXPECT_NE(readme.find("/usr/share/zsh/vendor-completions"), std::string::npos);
  EXPECT_NE(readme.find(ReadFile(source + "/README.md").substr(0, 200)), std::string::npos);
  // The packed program runs: Monday is day 2.
  RunOptions options;
  options.binary = root + "/usr/bin/quillo";
  options.args = {"DOW"};
  options.faketime = "1996-01-22 14:05:09";
  EXPECT_EQ(RunQuillo(options).status, 2);
}

TEST_F(Package, TellsAptWhatItIsAndWhatItNeeds) {
  EXPECT_EQ(Field("Package"), "quillo");
  EXPECT_EQ(Field("Architecture"), QUILLO_PACKAGE_ARCHITECTURE);  // the build's, also in a cross build
  EXPECT_EQ(Field("Version"), ProgramVersion());
  EXPECT_EQ(Field("Section"), "utils");
  EXPECT_EQ(Field("Priority"), "optional");
  EXPECT_NE(Field("Maintainer").find('@'), std::string::npos) << Field("Maintainer");
  EXPECT_NE(Field("Description"), "");
  EXPECT_EQ(Field("Suggests"), "bash-completion");  // the completion needs it, the program does not
  // The C library is shared (the clock tests preload into it). A build of
  // the static program packs that one, which needs no library: the
  // Debian package is made from the dynamic build.
  if (build_setup::kStaticProgram) GTEST_SKIP() << "this build links the program statically (QUILLO_STATIC)";
  EXPECT_NE(Field("Depends").find("libc6"), std::string::npos) << Field("Depends");
}

}  // namespace
