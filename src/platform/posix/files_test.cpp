#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/posix/posix_internal.h"
#include "support/run_binary.h"
#include "support/short_text.h"
#include "support/temp_dir.h"

namespace {

ShortString Name(const std::string& s) { return ShortString(s.c_str()); }

class PosixFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    Write("Logo.ANS", "screen");
    Write(".hidden", "h");
    mkdir((dir_ + "/Sub").c_str(), 0755);
    mkdir((dir_ + "/Folder.DIR").c_str(), 0755);
    Write("Sub/inner.txt", "in");
  }
  void Write(const std::string& name, const std::string& content) {
    std::ofstream(dir_ + "/" + name) << content;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  ShortString Path(const std::string& name) { return Name(dir_ + "/" + name); }
  std::string dir_;
};

TEST_F(PosixFiles, NamesAreFoundWithoutRegardToCaseAndBackslashes) {
  EXPECT_TRUE(host::FindFirst(Path("LOGO.ans")));
  EXPECT_TRUE(host::FindFirst(Name(dir_ + "\\SUB\\INNER.TXT")));
  EXPECT_EQ(StdText(host::DiskName(Path("sub/INNER.txt"))), dir_ + "/Sub/inner.txt");
  EXPECT_EQ(StdText(host::DiskName(Path("NOPE.TXT"))), dir_ + "/NOPE.TXT");
  host::FileHandle h;
  ASSERT_EQ(host::OpenRead(Path("logo.ans"), h), 0);
  char buffer[16];
  uint32_t got = 0;
  EXPECT_EQ(host::Read(h, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(std::string(buffer, got), "screen");
  EXPECT_EQ(host::Close(h), 0);
  // Re-created under another spelling, the file keeps its own.
  ASSERT_EQ(host::Create(Path("LOGO.ANS"), h, false), 0);
  EXPECT_EQ(host::Write(h, "new", 3), 0);
  EXPECT_EQ(host::Close(h), 0);
  EXPECT_EQ(Read("Logo.ANS"), "new");
  EXPECT_FALSE(host::FindFirst(Name(dir_ + "/Logo.ANS/x")));
}

TEST_F(PosixFiles, WildcardsFindRegularFilesOnlyHiddenIncluded) {
  EXPECT_TRUE(host::FindFirst(Path("*.ans")));
  EXPECT_TRUE(host::FindFirst(Path("l?GO.*")));
  EXPECT_TRUE(host::FindFirst(Path("sub/*")));
  EXPECT_FALSE(host::FindFirst(Path("*.dir")));  // a directory never counts
  EXPECT_FALSE(host::FindFirst(Path("Sub")));
  EXPECT_FALSE(host::FindFirst(Path("?.ans")));
  EXPECT_FALSE(host::FindFirst(Path("nothere/*")));
  unlink((dir_ + "/Logo.ANS").c_str());
  EXPECT_TRUE(host::FindFirst(Path("*")));  // .hidden
  EXPECT_TRUE(host::FindFirst(Path(".HID*")));
  Write("README", "x");
  EXPECT_TRUE(host::FindFirst(Path("readme.*")));  // NAME.* takes no extension too
}

TEST_F(PosixFiles, RenameNeverReplaces) {
  Write("target.txt", "keep");
  EXPECT_EQ(host::Rename(Path("logo.ans"), Path("TARGET.TXT")), 5);
  EXPECT_EQ(Read("target.txt"), "keep");
  EXPECT_EQ(host::Rename(Path("logo.ans"), Path("moved.ans")), 0);
  EXPECT_EQ(Read("moved.ans"), "screen");
  EXPECT_FALSE(host::FindFirst(Path("logo.ans")));
  EXPECT_EQ(host::Rename(Path("logo.ans"), Path("again.ans")), 2);
  EXPECT_EQ(host::Rename(Path("moved.ans"), Path("none/x.ans")), 3);
}

TEST_F(PosixFiles, ExclusiveCreateRefusesAnyExistingNameAndLinks) {
  host::FileHandle h;
  EXPECT_EQ(host::Create(Path("Logo.ANS"), h, true), 5);
  // Exactly the name asked for: another spelling is another file; only
  // the directory is found without regard to case.
  ASSERT_EQ(host::Create(Path("LOGO.ANS"), h, true), 0);
  EXPECT_EQ(host::Close(h), 0);
  EXPECT_EQ(Read("Logo.ANS"), "screen");
  ASSERT_EQ(host::Create(Name(dir_ + "/SUB/new.err"), h, true), 0);
  EXPECT_EQ(host::Close(h), 0);
  EXPECT_EQ(access((dir_ + "/Sub/new.err").c_str(), F_OK), 0);
  symlink((dir_ + "/elsewhere").c_str(), (dir_ + "/link.err").c_str());
  EXPECT_EQ(host::Create(Path("link.err"), h, true), 5);
  EXPECT_NE(access((dir_ + "/elsewhere").c_str(), F_OK), 0);
  ASSERT_EQ(host::Create(Path("fresh.err"), h, true), 0);
  EXPECT_EQ(host::Close(h), 0);
}

TEST_F(PosixFiles, FailuresAreDosErrorCodes) {
  host::FileHandle h;
  EXPECT_EQ(host::OpenRead(Path("missing.cfg"), h), 2);
  EXPECT_EQ(host::OpenRead(Path("nodir/missing.cfg"), h), 3);
  EXPECT_EQ(host::OpenRead(Path("sub"), h), 5);  // a directory is no file
  EXPECT_EQ(host::OpenAppend(Path("missing.err"), h), 2);
  EXPECT_EQ(host::Delete(Path("missing.err")), 2);
  EXPECT_EQ(host::Delete(Path("sub")), 5);
  uint32_t got;
  char b;
  EXPECT_EQ(host::Read(30000, &b, 1, got), 6);
  EXPECT_EQ(host::Write(30000, &b, 1), 6);
  int full = open("/dev/full", O_WRONLY);
  if (full >= 0) {
    EXPECT_EQ(host::Write(static_cast<host::FileHandle>(full), "x", 1), 101);
    close(full);
  }
}

TEST_F(PosixFiles, ReadOnlyDirectoryDeniesAccess) {
  chmod((dir_ + "/Sub").c_str(), 0555);
  // Root ignores permissions: the checks then run as the user nobody.
  const bool as_root = geteuid() == 0;
  if (as_root) chmod(dir_.c_str(), 0755);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (as_root && setresuid(65534, 65534, 65534) != 0) _exit(100);
    host::FileHandle h;
    int failed = 0;
    if (host::Create(Path("sub/new.txt"), h, false) != 5) failed |= 1;
    if (host::Rename(Path("sub/inner.txt"), Path("sub/other.txt")) != 5) failed |= 2;
    if (host::Delete(Path("sub/inner.txt")) != 5) failed |= 4;
    if (as_root && host::OpenAppend(Path("sub/inner.txt"), h) != 5) failed |= 8;  // root's file
    _exit(failed);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot become the user nobody";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits): create, rename, delete, open";
}

}  // namespace

// Fields written in place land exactly where they belong, alone or with
// close neighbours in one stretch, at the file's very end too; a field past
// the end is a write error and leaves the file's length alone.
TEST_F(PosixFiles, FieldsWrittenInPlaceLandOnlyWhereTheyBelong) {
  const size_t size = (size_t{3} << 20) + 5;
  std::string expected(size, '.');
  Write("BIG.ANS", expected);
  host::Rewrite rewrite{Path("BIG.ANS"), Name(""), host::kNoFile, host::kNoFile, false};
  ASSERT_EQ(host::BeginRewrite(rewrite), 0);
  ASSERT_TRUE(rewrite.in_place);
  ASSERT_EQ(host::StartInPlace(rewrite), 0);
  const uint8_t date[] = "01/22/96";
  const uint8_t time[] = "2:05pm";
  const uint8_t* const texts[2] = {date, time};
  const uint16_t lengths[2] = {8, 6};
  using host::FieldKind;
  const host::FieldPlace places[] = {{0, FieldKind::kDate},
                                     {(uint64_t{1} << 20) - 3, FieldKind::kDate},
                                     {(uint64_t{1} << 20) + 100, FieldKind::kDate},
                                     {(uint64_t{1} << 20) + 108, FieldKind::kTime},
                                     {(uint64_t{1} << 20) + 16000, FieldKind::kDate},
                                     {(uint64_t{2} << 20) - 6, FieldKind::kTime},
                                     {size - 8, FieldKind::kDate}};
  for (const host::FieldPlace place : places) {
    const bool is_date = place.Kind() == FieldKind::kDate;
    expected.replace(place.Offset(), is_date ? 8 : 6, reinterpret_cast<const char*>(is_date ? date : time));
  }
  EXPECT_EQ(host::WriteFieldsAt(rewrite, places, 7, texts, lengths), 0);
  const host::FieldPlace past_end[] = {{size - 7, FieldKind::kDate}};
  EXPECT_EQ(host::WriteFieldsAt(rewrite, past_end, 1, texts, lengths), 101);
  EXPECT_EQ(host::FinishInPlace(rewrite), 0);
  EXPECT_TRUE(Read("BIG.ANS") == expected);
}

// A field across the edge of two windows (and so of two pages) is
// written through a mapping too, never by a write call: a call copies a
// page at a time and a kill -9 can stop it between the two, leaving the
// field half new. Here a write call would fail (a seccomp filter in a
// child refuses pwrite64).
TEST_F(PosixFiles, AFieldAcrossTwoWindowsIsWrittenWithoutAWriteCall) {
  if (RunsUnderEmulator()) GTEST_SKIP() << "a seccomp filter would see the emulator's own calls";
  const size_t size = size_t{3} << 20;
  std::string expected(size, '.');
  Write("EDGE.ANS", expected);
  const uint8_t date[] = "01/22/96";
  const uint8_t* const texts[2] = {date, date};
  const uint16_t lengths[2] = {8, 8};
  const host::FieldPlace places[] = {{100, host::FieldKind::kDate}, {(uint64_t{2} << 20) - 3, host::FieldKind::kDate}};
  for (const host::FieldPlace place : places) expected.replace(place.Offset(), 8, "01/22/96");
  host::Rewrite rewrite{Path("EDGE.ANS"), Name(""), host::kNoFile, host::kNoFile, false};
  ASSERT_EQ(host::BeginRewrite(rewrite), 0);
  ASSERT_TRUE(rewrite.in_place);
  const pid_t pid = fork();
  if (pid == 0) {
    struct sock_filter refuse_pwrite[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pwrite64, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof refuse_pwrite / sizeof refuse_pwrite[0]),
                                 refuse_pwrite};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
      _exit(100);
    }
    host::StartInPlace(rewrite);
    const int error = host::WriteFieldsAt(rewrite, places, 2, texts, lengths);
    _exit(error == 0 && host::FinishInPlace(rewrite) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  host::FinishInPlace(rewrite);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 100) GTEST_SKIP() << "no seccomp filter here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_TRUE(Read("EDGE.ANS") == expected);
}

namespace {

bool Blocked(int signal_number) {
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal_number) == 1;
}

}  // namespace

// Every signal that would end the program waits during the writes in
// place; a pass that fails lets them go at once, before the run shows its
// error (which may wait for a suspended terminal), and says why.
TEST_F(PosixFiles, AFailedPassInPlaceHoldsNoSignal) {
  Write("CUT.ANS", std::string(100, '.'));
  host::Rewrite rewrite{Path("CUT.ANS"), Name(""), host::kNoFile, host::kNoFile, false};
  ASSERT_EQ(host::BeginRewrite(rewrite), 0);
  ASSERT_EQ(host::StartInPlace(rewrite), 0);
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGPROF, SIGIO, SIGPWR, SIGRTMIN,
                      SIGRTMAX}) {
    // qemu-user keeps the guest's highest real-time signal for itself.
    if (s == SIGRTMAX && RunsUnderEmulator()) continue;
    EXPECT_TRUE(Blocked(s)) << "signal " << s;
  }
  EXPECT_FALSE(Blocked(SIGBUS)) << "the mapping's faults must come through";
  // Another program cuts the file short before the fields are written.
  ASSERT_EQ(truncate((dir_ + "/CUT.ANS").c_str(), 10), 0);
  const uint8_t date[] = "01/22/96";
  const uint8_t* const texts[2] = {date, date};
  const uint16_t lengths[2] = {8, 8};
  const host::FieldPlace places[] = {{50, host::FieldKind::kDate}};
  EXPECT_EQ(host::WriteFieldsAt(rewrite, places, 1, texts, lengths), 101);
  EXPECT_FALSE(Blocked(SIGTERM));
  EXPECT_FALSE(Blocked(SIGUSR1));
  EXPECT_EQ(FileFailureLine(), "quillo: cannot write " + dir_ + "/CUT.ANS: the file was cut short while it was being stamped");
  EXPECT_EQ(Read("CUT.ANS"), std::string(10, '.'));
  host::FinishInPlace(rewrite);
}

// A disk that must find room even to overwrite (copy-on-write, or here a
// hole in a sparse file on a full tmpfs): the mapped write fails, the
// fields go by calls, and the line for people gives the real reason.
TEST_F(PosixFiles, AFullDiskInPlaceSaysSoAndNamesTheFile) {
  const std::string disk = dir_ + "/disk";
  mkdir(disk.c_str(), 0755);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  }
  const std::string path = disk + "/HOLES.ANS";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(ftruncate(fd, 1 << 20), 0);
  close(fd);
  const int filler = open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
  const std::string block(4096, 'f');
  while (write(filler, block.data(), block.size()) > 0) {
  }
  close(filler);
  host::Rewrite rewrite{Name(path), Name(""), host::kNoFile, host::kNoFile, false};
  ASSERT_EQ(host::BeginRewrite(rewrite), 0);
  ASSERT_EQ(host::StartInPlace(rewrite), 0);
  const uint8_t date[] = "01/22/96";
  const uint8_t* const texts[2] = {date, date};
  const uint16_t lengths[2] = {8, 8};
  const host::FieldPlace places[] = {{500000, host::FieldKind::kDate}};
  EXPECT_EQ(host::WriteFieldsAt(rewrite, places, 1, texts, lengths), 101);
  EXPECT_EQ(FileFailureLine(), "quillo: cannot write " + path + ": No space left on device");
  EXPECT_FALSE(Blocked(SIGTERM));
  host::FinishInPlace(rewrite);
  umount2(disk.c_str(), MNT_DETACH);
}
