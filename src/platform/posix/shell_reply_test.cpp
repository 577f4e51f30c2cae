// The shell's block from the program's own environment and the
// assignments handed back to the shell function: the layout the function
// used to write, and values that come back byte for byte in bash, zsh and
// dash without anything in them being run.
#include "platform/posix/shell_reply.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace {

using namespace std::string_literals;

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string BlockOf(std::vector<std::string> strings) {
  std::vector<char*> environment;
  for (std::string& s : strings) environment.push_back(s.data());
  environment.push_back(nullptr);
  return Text(BlockFromEnvironment(environment.data()));
}

TEST(ShellReply, TheBlockIsTheEnvironmentWithRoomInParagraphs) {
  const std::string block = BlockOf({"A=1", "QUILLO_SHELL_FD=3", "NOEQUALS", "QUILLO_SHELL_FDX=4", "T=p \"q\" $r\nt"});
  const std::string strings = "A=1\0QUILLO_SHELL_FDX=4\0T=p \"q\" $r\nt\0"s;
  ASSERT_EQ(block.substr(0, strings.size()), strings);
  EXPECT_EQ(block.size() % 16, 0u);
  EXPECT_GE(block.size() - strings.size(), 257u) << "the list's end and 256 bytes of room";
  EXPECT_LT(block.size() - strings.size(), 257u + 16);
  EXPECT_EQ(block.find_first_not_of('\0', strings.size()), std::string::npos);
  EXPECT_EQ(BlockOf({}), std::string(272, '\0'));
}

// What would take the block past DOS's 32,768 bytes is left out; what
// fits after it is still taken.
TEST(ShellReply, WhatWouldPassTheDosLimitIsLeftOut) {
  const std::string block = BlockOf({"BIG=" + std::string(40000, 'x'), "MIDDLE=" + std::string(20000, 'y'),
                                     "LARGE=" + std::string(12500, 'z'), "AFTER=1"});
  EXPECT_LE(block.size(), 32768u);
  EXPECT_EQ(block.find("BIG="), std::string::npos);
  EXPECT_EQ(block.find("LARGE="), std::string::npos);
  EXPECT_EQ(block.rfind("MIDDLE=yyy", 0), 0u);
  EXPECT_NE(block.find("\0AFTER=1\0"s), std::string::npos);
}

TEST(ShellReply, OnlyChangesToCdateAndCtimeAreHandedBack) {
  const std::string before = "X=1\0CDATE=old\0CTIME=t\0\0\0\0"s;
  const struct {
    std::string after;
    std::string reply;
  } cases[] = {
      {before, "__q_took=1\n"},
      {"X=2\0CDATE=old\0CTIME=t\0\0"s, "__q_took=1\n"},
      {"X=1\0CTIME=t\0CDATE=new\0\0"s, "__q_took=1\n__q_date=+'new'\n"},
      {"X=1\0CDATE=old\0\0CTIME=after the end\0"s, "__q_took=1\n__q_time=-\n"},
      {"X=1\0CDATE=\0CTIME=it's\0\0"s, "__q_took=1\n__q_date=+''\n__q_time=+'it'\\''s'\n"},
      // Names in another case are other variables.
      {"X=1\0cdate=x\0CDATE=old\0CTIME=t\0\0"s, "__q_took=1\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShellAssignments(Bytes(before), Bytes(c.after)), c.reply);
  EXPECT_EQ(ShellAssignments(Bytes(""), Bytes("CDATE=a\0\0"s)), "__q_took=1\n__q_date=+'a'\n");
}

// The function's own evaluation in each shell: the value printed back is
// the value given, and nothing in it ran.
TEST(ShellReply, ValuesComeBackByteForByteInEveryShell) {
  std::string high;
  for (int c = 0x80; c <= 0xFF; ++c) high += static_cast<char>(c);
  const std::string values[] = {
      "a  b \"q\" 'r' '' $HOME ${X} \\n \\\\ `touch ran1` $(touch ran2)\nline2 \t",
      "ends in line feeds\n\n", "'", "\\'", "!$ !! \\!", high, "", "-", "+x",
  };
  for (const char* shell : {"/bin/bash", "/bin/zsh", "/bin/dash"}) {
    if (access(shell, X_OK) != 0) {
      std::printf("(%s is not installed: not tried)\n", shell);
      continue;
    }
    for (const std::string& value : values) {
      const std::string dir = MakeTempDir();
      WriteFile(dir + "/reply", ShellAssignments(Bytes(""), Bytes("CDATE=" + value + '\0' + '\0')));
      RunOptions options;
      options.binary = shell;
      options.directory = dir;
      options.env = {"LC_ALL=C.UTF-8"};
      // As the function reads it: through a command substitution.
      options.args = {"-c", "[ -n \"$ZSH_VERSION\" ] && emulate zsh\n__q_reply=$(cat reply)\neval \"$__q_reply\"\n"
                            "printf '%s' \"${__q_date#+}\" > value\n"};
      const RunResult run = RunQuillo(options);
      EXPECT_EQ(run.status, 0) << shell << run.err;
      EXPECT_EQ(ReadFile(dir + "/value"), value) << shell;
      EXPECT_FALSE(PathExists(dir + "/ran1") || PathExists(dir + "/ran2")) << shell;
    }
  }
}

TEST(ShellReply, OnlyAnOpenWritableDescriptorAboveTwoIsTaken) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const int closed = dup(pipe_ends[1]);
  close(closed);
  const std::string readable = std::to_string(pipe_ends[0]), writable = std::to_string(pipe_ends[1]);
  const struct {
    std::string value;
    int fd;
  } cases[] = {{"", -1},           {"1", -1}, {"2", -1}, {"x", -1}, {writable + "x", -1}, {" " + writable, -1},
               {readable, -1},     {std::to_string(closed), -1}, {"99999999999999999999", -1},
               {writable, pipe_ends[1]}};
  for (const auto& c : cases) {
    setenv("QUILLO_SHELL_FD", c.value.c_str(), 1);
    EXPECT_EQ(ShellReplyDescriptor(), c.fd) << "<" << c.value << ">";
  }
  unsetenv("QUILLO_SHELL_FD");
  EXPECT_EQ(ShellReplyDescriptor(), -1);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

}  // namespace
