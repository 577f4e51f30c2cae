// The line for people names the operation, the file and the system's
// reason of the last file operation, and only when that one failed.
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/test_controls.h"
#include "platform/common/text_conversion.h"
#include "platform/process.h"
#include "support/run_binary.h"

namespace {

TEST(FileFailure, NamesTheOperationTheFileAndTheReason) {
  const std::string dir = MakeTempDir();
  TestSetCommandLine({"DOW"}, "/nonexistent/quillo");  // Location elsewhere
  host::FileHandle handle = host::kNoFile;

  EXPECT_EQ(host::Create(Short(dir + "/no/such/file"), handle, false), 3);
  EXPECT_EQ(FileFailureLine(), "quillo: cannot create " + dir + "/no/such/file: No such file or directory");

  EXPECT_EQ(host::OpenRead(Short(dir + "/missing"), handle), 2);
  EXPECT_EQ(FileFailureLine(), "quillo: cannot open " + dir + "/missing: No such file or directory");

  // A write names the file it was opened as.
  WriteFile(dir + "/read-only", "r");
  ASSERT_EQ(host::OpenRead(Short(dir + "/read-only"), handle), 0);
  EXPECT_EQ(host::Write(handle, "x", 1), 6);
  EXPECT_EQ(FileFailureLine(), "quillo: cannot write " + dir + "/read-only: Bad file descriptor");
  // The next operation that succeeds clears it.
  EXPECT_EQ(host::Close(handle), 0);
  EXPECT_EQ(FileFailureLine(), "");

  WriteFile(dir + "/a", "a");
  WriteFile(dir + "/b", "b");
  EXPECT_EQ(host::Rename(Short(dir + "/a"), Short(dir + "/b")), 5);
  EXPECT_EQ(FileFailureLine(), "quillo: cannot rename " + dir + "/a to " + dir + "/b: File exists");
}

TEST(FileFailure, AFileInLocationTellsHowToMoveIt) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/blocker", "");
  setenv("QUILLO_HOME", (dir + "/blocker/home").c_str(), 1);
  TestSetCommandLine({"DOW"}, "/nonexistent/quillo");
  const ShortString location = host::ProgramDirectory();
  unsetenv("QUILLO_HOME");
  host::FileHandle handle = host::kNoFile;
  EXPECT_EQ(host::Create(location + "QUILLO.ERR", handle, true), 3);
  EXPECT_EQ(FileFailureLine(), "quillo: cannot create directory " + dir +
                                   "/blocker/home: Not a directory (set QUILLO_HOME to a directory you can write)");
}

// Moving Location helps with the program's own files there, not with
// another file that lies in the same directory.
TEST(FileFailure, OnlyTheProgramsOwnFilesInLocationGetTheHint) {
  const std::string dir = MakeTempDir();
  setenv("QUILLO_HOME", dir.c_str(), 1);
  TestSetCommandLine({"DOW"}, "/nonexistent/quillo");
  const ShortString location = host::ProgramDirectory();
  unsetenv("QUILLO_HOME");
  const std::string hint = " (set QUILLO_HOME to a directory you can write)";
  host::FileHandle handle = host::kNoFile;
  for (const char* own : {"QUILLO.ERR", "quillo.cfg"}) {
    EXPECT_EQ(host::OpenRead(location + own, handle), 2);
    EXPECT_EQ(FileFailureLine(), "quillo: cannot open " + dir + "/" + own + ": No such file or directory" + hint);
  }
  EXPECT_EQ(host::OpenRead(location + "notes.txt", handle), 2);
  EXPECT_EQ(FileFailureLine(), "quillo: cannot open " + dir + "/notes.txt: No such file or directory");
}

}  // namespace
