// The static program (QUILLO_STATIC): one file that needs no library of the
// machine it runs on, still loaded at a random address and with its
// relocations read-only, as the dynamic one is.
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/build_setup.h"
#include "support/pty_run.h"
#include "support/run_binary.h"

namespace {

// How long the calendar may take to draw in a root of its own.
constexpr std::chrono::seconds kDrawWait(10);

// What the program headers and the dynamic section of an ELF64 file say.
struct Linking {
  bool read = false;
  uint16_t type = 0;
  bool interpreter = false;      // PT_INTERP: started by the dynamic loader
  bool relro = false;            // PT_GNU_RELRO
  bool executable_stack = true;  // PT_GNU_STACK with PF_X, or none at all
  bool bind_now = false;         // DF_BIND_NOW or DF_1_NOW
  std::vector<uint64_t> needed;  // DT_NEEDED entries
};

template <typename T>
bool At(const std::string& file, uint64_t offset, T& value) {
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(&value, file.data() + offset, sizeof(T));
  return true;
}

Linking ReadLinking(const std::string& path) {
  const std::string file = ReadFile(path);
  Linking linking;
  Elf64_Ehdr header;
  if (!At(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64) {
    return linking;
  }
  linking.read = true;
  linking.type = header.e_type;
  for (uint16_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr program;
    if (!At(file, header.e_phoff + uint64_t{i} * header.e_phentsize, program)) return Linking{};
    if (program.p_type == PT_INTERP) linking.interpreter = true;
    if (program.p_type == PT_GNU_RELRO) linking.relro = true;
    if (program.p_type == PT_GNU_STACK) linking.executable_stack = (program.p_flags & PF_X) != 0;
    if (program.p_type != PT_DYNAMIC) continue;
    for (uint64_t at = program.p_offset; at + sizeof(Elf64_Dyn) <= program.p_offset + program.p_filesz;
         at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      if (!At(file, at, entry) || entry.d_tag == DT_NULL) break;
      if (entry.d_tag == DT_NEEDED) linking.needed.push_back(entry.d_un.d_val);
      if (entry.d_tag == DT_FLAGS && (entry.d_un.d_val & DF_BIND_NOW) != 0) linking.bind_now = true;
      if (entry.d_tag == DT_FLAGS_1 && (entry.d_un.d_val & DF_1_NOW) != 0) linking.bind_now = true;
    }
  }
  return linking;
}

TEST(StaticProgram, NeedsNoLibraryAndKeepsItsHardening) {
  if (!build_setup::kStaticProgram) GTEST_SKIP() << "this build links the program dynamically (QUILLO_STATIC is off)";
  const Linking linking = ReadLinking(QUILLO_BINARY);
  ASSERT_TRUE(linking.read) << QUILLO_BINARY << " is no ELF64 program";
  EXPECT_FALSE(linking.interpreter) << "the program is started by the dynamic loader";
  EXPECT_TRUE(linking.needed.empty()) << linking.needed.size() << " shared libraries needed";
  EXPECT_EQ(linking.type, ET_DYN) << "not position-independent: always loaded at the same address";
  EXPECT_TRUE(linking.relro);
  EXPECT_TRUE(linking.bind_now);
  EXPECT_FALSE(linking.executable_stack);
}

// The program the Debian package is made from keeps the shared C library.
TEST(StaticProgram, TheDynamicProgramIsStartedByTheLoader) {
  if (build_setup::kStaticProgram) GTEST_SKIP() << "this build links the program statically (QUILLO_STATIC is on)";
  const Linking linking = ReadLinking(QUILLO_BINARY);
  ASSERT_TRUE(linking.read) << QUILLO_BINARY << " is no ELF64 program";
  EXPECT_TRUE(linking.interpreter);
  EXPECT_FALSE(linking.needed.empty());
  EXPECT_FALSE(linking.executable_stack);
}

// A root of its own that holds the program and nothing else a C library
// could load at run time: no gconv modules, no NSS modules, no locale
// archive, no /etc/passwd; only the terminal database's entry of the
// terminal used, which is the program's own business. The static program
// must start there and answer, and draw the calendar, exactly as it does
// here.
class BareRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!build_setup::kStaticProgram) GTEST_SKIP() << "the dynamic program needs the system's libraries (QUILLO_STATIC is off)";
    QUILLO_SKIP_UNDER_EMULATOR("a root without the emulator");
    root_ = MakeTempDir();
    here_ = MakeTempDir();
    for (const char* dir : {"/bin", "/q", "/dev", "/work"}) ASSERT_EQ(mkdir((root_ + dir).c_str(), 0755), 0);
    WriteFile(root_ + "/bin/quillo", ReadFile(QUILLO_BINARY));
    ASSERT_EQ(chmod((root_ + "/bin/quillo").c_str(), 0755), 0);
    // The program needs /dev/null only for a closed standard stream; where
    // a device cannot be made (a user namespace) the root goes without.
    mknod((root_ + "/dev/null").c_str(), S_IFCHR | 0666, makedev(1, 3));
    for (const char* entry : {"/lib/terminfo/x/xterm", "/usr/share/terminfo/x/xterm"}) {
      if (!PathExists(entry)) continue;
      ASSERT_EQ(std::system(("mkdir -p '" + root_ + "/usr/share/terminfo/x' && cp '" + entry + "' '" + root_ +
                             "/usr/share/terminfo/x/'").c_str()),
                0);
      break;
    }
    const std::string problem = RootProblem();
    if (!problem.empty()) GTEST_SKIP() << "no root of its own can be made here: " << problem;
  }

  // The environment of a run; `home` is QUILLO_HOME, none when empty.
  static std::vector<std::string> Env(const std::string& home, const std::string& lang = "C.UTF-8") {
    std::vector<std::string> env = {"PATH=/bin", "LANG=" + lang, "TERM=xterm", "FAKETIME=1996-01-22 14:05:09"};
    if (!home.empty()) env.push_back("QUILLO_HOME=" + home);
    return env;
  }

  // Starts the program with `args`: in the bare root (its QUILLO_HOME /q,
  // working in /work) when `bare`, else here in a directory of its own.
  // With a pty its standard streams are that terminal's, else pipes.
  pid_t Start(bool bare, const std::vector<std::string>& args, const std::vector<std::string>& env, bool pty,
              int& out, int& err) {
    int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1}, failed[2];
    if (pipe2(failed, O_CLOEXEC) != 0) return -1;
    if (!pty && (pipe(out_pipe) != 0 || pipe(err_pipe) != 0)) return -1;
    winsize size{25, 80, 0, 0};
    const pid_t pid = pty ? forkpty(&out, nullptr, nullptr, &size) : fork();
    if (pid == 0) {
      close(failed[0]);
      termios modes;
      if (pty && tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);  // a key typed early is not shown among the drawing
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
      }
      if (!pty) {
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
      }
      std::string problem = bare ? EnterRoot() : (chdir(here_.c_str()) == 0 ? "" : "chdir");
      if (problem.empty()) {
        std::vector<std::string> words = {bare ? "/bin/quillo" : QUILLO_BINARY};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv, envp;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = env;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        execve(argv[0], argv.data(), envp.data());
        problem = std::string("exec: ") + std::strerror(errno);
      }
      if (write(failed[1], problem.data(), problem.size()) < 0) _exit(126);
      _exit(127);
    }
    close(failed[1]);
    if (!pty) {
      close(out_pipe[1]);
      close(err_pipe[1]);
      out = out_pipe[0];
      err = err_pipe[0];
    }
    char reason[256];
    const ssize_t n = read(failed[0], reason, sizeof reason);
    close(failed[0]);
    if (n > 0) {
      start_problem_.assign(reason, static_cast<size_t>(n));
      waitpid(pid, nullptr, 0);
      return -1;
    }
    return pid;
  }

  struct Run {
    std::string out, err;
    int status = -1;
  };
  Run RunIn(bool bare, const std::vector<std::string>& args, const std::vector<std::string>& env) {
    Run run;
    int out = -1, err = -1;
    const pid_t pid = Start(bare, args, env, false, out, err);
    if (pid < 0) {
      ADD_FAILURE() << start_problem_;
      return run;
    }
    run.out = Drain(out);
    run.err = Drain(err);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + status;
    return run;
  }

  // What the calendar draws on an 80 x 25 terminal until it waits for keys,
  // and after ESC closes it.
  std::string Calendar(bool bare, const std::string& lang) {
    int master = -1, unused = -1;
    const pid_t pid = Start(bare, {"CALENDAR"}, Env(bare ? "/q" : here_, lang), true, master, unused);
    if (pid < 0) {
      ADD_FAILURE() << start_problem_;
      return std::string();
    }
    std::string drawn;
    EXPECT_TRUE(ReadUntil(master, drawn, "\x1b[?1000h", 0, kDrawWait))
        << "the calendar waits with the mouse on:\n" << drawn;
    EXPECT_EQ(write(master, "\x1b", 1), 1);
    ReadUntil(master, drawn, "\x01never\x01", 0, kDrawWait);
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    return drawn;
  }

  std::string root_, here_;

 private:
  // In a forked child: the bare root as "/", in a mount namespace of its
  // own; without root, in a user namespace where this user is root.
  std::string EnterRoot() {
    if (geteuid() != 0) {
      const uid_t uid = geteuid();
      const gid_t gid = getegid();
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
      WriteFile("/proc/self/setgroups", "deny");
      WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
      WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    if (chroot(root_.c_str()) != 0) return std::string("chroot: ") + std::strerror(errno);
    if (chdir("/work") != 0) return std::string("chdir: ") + std::strerror(errno);
    return std::string();
  }

  // Empty when a process can be started in the bare root.
  std::string RootProblem() {
    int out = -1, err = -1;
    const pid_t pid = Start(true, {"--version"}, Env("/q"), false, out, err);
    if (pid < 0) return start_problem_;
    Drain(out);
    Drain(err);
    waitpid(pid, nullptr, 0);
    return std::string();
  }

  static std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
      if (n > 0) text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return text;
  }

  std::string start_problem_;
};

TEST_F(BareRoot, AnswersAsOnThisSystem) {
  for (const char* word : {"DOW", "SHOWDATE", "JULIAN", "TIME"}) {
    const Run here = RunIn(false, {word}, Env(here_));
    const Run bare = RunIn(true, {word}, Env("/q"));
    EXPECT_EQ(bare.out, here.out) << word;
    EXPECT_EQ(bare.err, here.err) << word;
    EXPECT_EQ(bare.status, here.status) << word;
  }
  EXPECT_TRUE(PathExists(root_ + "/q/QUILLO.ERR"));
  const Run dow = RunIn(true, {"DOW"}, Env("/q"));
  EXPECT_EQ(dow.status, 2);  // Monday
  EXPECT_NE(dow.out.find("Week Day # 2  (Monday)"), std::string::npos) << dow.out;
}

// No HOME and no user database: no Location, and the weekday all the same,
// also where the root has no /dev/null to write the log into.
TEST_F(BareRoot, WithoutAHomeThereIsNoLocation) {
  for (const bool with_null : {true, false}) {
    if (!with_null) unlink((root_ + "/dev/null").c_str());
    const Run dow = RunIn(true, {"DOW"}, Env(""));
    EXPECT_EQ(dow.status, 2) << dow.err;
    EXPECT_EQ(dow.err,
              "quillo: there is no home directory for QUILLO.CFG and QUILLO.ERR; the defaults are used and no error "
              "log is kept (set QUILLO_HOME to a directory you can write)\n");
    EXPECT_EQ(DirectoryNames(root_ + "/bin"), std::vector<std::string>{"quillo"});
    EXPECT_EQ(DirectoryNames(root_ + "/work"), std::vector<std::string>{});
  }
}

// In UTF-8 and in the single-byte sets, which come from the program's own
// tables (a locale that is not installed still names its codeset).
TEST_F(BareRoot, DrawsTheCalendarAsOnThisSystem) {
  for (const char* lang : {"C.UTF-8", "fr_FR.ISO-8859-1", "ru_RU.KOI8-R"}) {
    const std::string here = Calendar(false, lang);
    const std::string bare = Calendar(true, lang);
    EXPECT_NE(here.find("1996"), std::string::npos) << lang << ": " << here;
    EXPECT_EQ(bare, here) << lang;
  }
}

}  // namespace
