#include "support/run_binary.h"

#include "support/build_setup.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

using namespace std::string_literals;

namespace {

std::string DrainFd(int fd) {
  std::string data;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<size_t>(n));
  return data;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What ld.so writes when the preloaded library cannot be loaded (missing,
// or of another architecture); the program then runs on the real clock.
constexpr char kPreloadFailed[] = "from LD_PRELOAD cannot be preloaded";

// The environment of a frozen clock, unchecked.
std::vector<std::string> ClockEnvironment(const std::string& when) {
  // faketime preloads its library ahead of the sanitizer runtime of a
  // sanitizer build, which then refuses to start unless told that is fine.
  return {"LD_PRELOAD="s + build_setup::kFakeTimeLibrary, "FAKETIME=" + when, "ASAN_OPTIONS=verify_asan_link_order=0"};
}

}  // namespace

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary);
  file << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream s;
  s << file.rdbuf();
  return s.str();
}

bool PathExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool RunsUnderEmulator() { return build_setup::kLauncher[0] != nullptr; }

const std::string& TestedProgram() {
  static const std::string program = [] {
    const char* other = std::getenv("QUILLO_TEST_PROGRAM");
    return other != nullptr && other[0] != '\0' ? std::string(other) : std::string(QUILLO_BINARY);
  }();
  return program;
}

bool TestsWindowsProgram() {
  const char* host = std::getenv("QUILLO_TEST_PROGRAM_HOST");
  return host != nullptr && std::string(host) == "windows";
}

namespace {

// True when `path` is a program for the machine the built one is for (its
// ELF header names the same class, byte order and machine): in a cross
// build, a copy of the built program or the packed one, not a script.
bool OfTheBuiltKind(const std::string& path) {
  constexpr size_t kMachineEnd = 20;  // e_ident, e_type, e_machine
  const auto start = [](const std::string& file) {
    std::string bytes(kMachineEnd, '\0');
    std::ifstream in(file, std::ios::binary);
    in.read(bytes.data(), kMachineEnd);
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
  };
  static const std::string built = start(QUILLO_BINARY);
  const std::string header = start(path);
  return header.size() == kMachineEnd && header.compare(0, 16, built, 0, 16) == 0 &&
         header.compare(18, 2, built, 18, 2) == 0;
}

}  // namespace

// The emulator hands its own environment to the program, all but the
// preload: that would be loaded into the emulator, so the program gets it
// as -E.
void ThroughLauncher(std::vector<std::string>& words, std::vector<std::string>& env) {
  if (!RunsUnderEmulator() || !OfTheBuiltKind(words[0])) return;
  std::vector<std::string> launch;
  for (const char* const* word = build_setup::kLauncher; *word != nullptr; ++word) launch.push_back(*word);
  for (auto e = env.begin(); e != env.end();) {
    if (e->rfind("LD_PRELOAD=", 0) == 0) {
      launch.insert(launch.end(), {"-E", *e});
      e = env.erase(e);
    } else {
      ++e;
    }
  }
  words.insert(words.begin(), launch.begin(), launch.end());
}

namespace {

// A copy of `binary` that the user nobody may run: the build directory
// may lie in a private folder. One copy of each binary per test program,
// in a directory of root's (0755), removed at the program's end.
std::string ReachableCopy(const std::string& binary) {
  static std::mutex lock;
  static std::unique_ptr<TempDir> dir;
  static std::map<std::string, std::string> copies;
  std::lock_guard<std::mutex> guard(lock);
  std::string& copy = copies[binary];
  if (copy.empty()) {
    if (!dir) {
      dir = std::make_unique<TempDir>();
      chmod(dir->path().c_str(), 0755);
    }
    copy = dir->path() + "/" + std::to_string(copies.size()) + "/quillo";
    mkdir(copy.substr(0, copy.rfind('/')).c_str(), 0755);
    WriteFile(copy, ReadFile(binary));
    chmod(copy.c_str(), 0755);
  }
  return copy;
}

// The clock library keeps a shared-memory object and a semaphore named
// after each process's id and removes them only when the process ends
// normally. A run ended by a signal leaves them behind, and a later
// process that gets the same id then fails to start ("shm_open failed:
// File exists"). Objects of processes that are gone are leftovers.
constexpr char kSharedMemory[] = "/dev/shm";
const char* const kClockObjects[] = {"faketime_shm_", "sem.faketime_sem_"};

void RemoveClockObjectsOf(pid_t pid) {
  for (const char* prefix : kClockObjects) {
    unlink((std::string(kSharedMemory) + "/" + prefix + std::to_string(pid)).c_str());
  }
}

void RemoveClockLeftovers() {
  DIR* dir = opendir(kSharedMemory);
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    for (const char* prefix : kClockObjects) {
      const std::string start = prefix;
      if (name.rfind(start, 0) != 0 || name.size() == start.size()) continue;
      const std::string digits = name.substr(start.size());
      if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
      const pid_t pid = static_cast<pid_t>(std::stol(digits));
      if (kill(pid, 0) != 0 && errno == ESRCH) unlink((std::string(kSharedMemory) + "/" + name).c_str());
    }
  }
  closedir(dir);
}

// A run of the built program on `clock_env` (added first to its
// environment; empty for the real clock).
RunResult RunWithClock(const RunOptions& options, const std::vector<std::string>& clock_env);

// Empty when a run of the built program with the clock frozen at a day
// long past shows that day; otherwise why it did not.
std::string ClockProblem() {
  if (build_setup::kFakeTimeLibrary[0] == '\0') return "the clock library (libfaketime) is not installed";
  RunOptions options;
  options.args = {"SHOWDATE"};
  const RunResult run = RunWithClock(options, ClockEnvironment("1996-01-22 14:05:09"));
  if (Contains(run.out, "01/22/96")) return "";
  return "the clock did not freeze: quillo SHOWDATE with "s + build_setup::kFakeTimeLibrary +
         " preloaded did not show 01/22/96; it wrote:\n" + run.out + run.err;
}

}  // namespace

std::vector<std::string> FrozenClockEnv(const std::string& when) {
  static std::once_flag checked;
  static std::string problem;
  std::call_once(checked, [] {
    RemoveClockLeftovers();
    std::atexit(RemoveClockLeftovers);  // and those of the runs this program ended
    problem = ClockProblem();
  });
  if (!problem.empty()) {
    ADD_FAILURE() << problem;
    return {};
  }
  return ClockEnvironment(when);
}

RunResult RunQuillo(const RunOptions& options) {
  if (options.faketime.empty()) return RunWithClock(options, {});
  const std::vector<std::string> clock = FrozenClockEnv(options.faketime);
  RunResult result = RunWithClock(options, clock);
  if (Contains(result.err, kPreloadFailed)) ADD_FAILURE() << "the clock did not freeze:\n" << result.err;
  return result;
}

RunResult RunIn(const std::string& dir, const std::vector<std::string>& args, const std::string& when,
                bool unprivileged) {
  RunOptions options;
  options.args = args;
  options.faketime = when;
  options.directory = dir;
  options.unprivileged = unprivileged;
  return RunQuillo(options);
}

namespace {

std::string WithoutCarriageReturns(const std::string& text) {
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  return lines;
}

// One start of the program: `argv` and `env` as given, in `directory`,
// standard input from `input_path`, its standard output and error caught.
// With a `limit` (seconds, 0 for none) a run still going then is killed
// with all its processes, and `hung` is set.
RunResult RunOnce(std::vector<std::string> argv_strings, std::vector<std::string> env_strings,
                  const std::string& directory, const std::string& input_path, bool as_nobody, bool clock,
                  int limit, bool& hung) {
  char out_path[] = "/tmp/quillo-out-XXXXXX";
  char err_path[] = "/tmp/quillo-err-XXXXXX";
  int out_fd = mkstemp(out_path);
  int err_fd = mkstemp(err_path);
  // Named only until they are open: a test that is killed leaves nothing.
  unlink(out_path);
  unlink(err_path);

  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    if (clock) RemoveClockObjectsOf(getpid());  // left by a gone process of this id
    int in_fd = open(input_path.c_str(), O_RDONLY);
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    setsid();  // no controlling terminal: the run never draws on one
    if (as_nobody) {
      constexpr uid_t kNobody = 65534;
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
    }
    std::vector<char*> argv;
    for (auto& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  hung = false;
  if (limit == 0) {
    waitpid(pid, &status, 0);
  } else {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(-pid, SIGKILL);  // its own process group (setsid above): wine's processes too
        waitpid(pid, &status, 0);
        hung = true;
        break;
      }
      usleep(1000);
    }
  }
  RunResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  lseek(out_fd, 0, SEEK_SET);
  lseek(err_fd, 0, SEEK_SET);
  result.out = DrainFd(out_fd);
  result.err = DrainFd(err_fd);
  close(out_fd);
  close(err_fd);
  return result;
}

// Now and then (one run in thousands, on a loaded machine) wine fails a
// run before or around quillo.exe's start, in one of two ways, and the run
// is started again:
// - it ends with status 1 at once, writing nothing (its own failures are
//   silent under WINEDEBUG=-all); quillo.exe itself takes some 50 ms
//   under wine to start at all, so a run that ended far sooner never
//   reached it;
// - its system-call return jumps to the saved flags (0x202) and the
//   process spins on that fault for ever; no run of quillo.exe in these
//   tests takes more than a few seconds.
constexpr int kWineStartTries = 3;
constexpr int kWineRunLimit = 60;
bool WineNeverStartedIt(const RunResult& result, std::chrono::steady_clock::duration took) {
  return result.status == 1 && result.out.empty() && result.err.empty() && took < std::chrono::milliseconds(25);
}

RunResult RunWithClock(const RunOptions& options, const std::vector<std::string>& clock_env) {
  const bool as_nobody = options.unprivileged && geteuid() == 0;
  std::string binary = options.binary.empty() ? TestedProgram() : options.binary;
  // A binary the test placed itself is where the test wants it (and
  // reachable, when the test runs it as another user).
  if (as_nobody && options.binary.empty()) binary = ReachableCopy(binary);
  std::unique_ptr<TempDir> own_directory;
  if (options.directory.empty()) own_directory = std::make_unique<TempDir>();
  const std::string directory = own_directory ? own_directory->path() : options.directory;
  if (own_directory && as_nobody) chmod(directory.c_str(), 0777);
  std::vector<std::string> argv_strings = {binary};
  std::vector<std::string> env_strings = {"PATH=/usr/bin:/bin", "LANG=C"};
  // The clock library is preloaded directly: the faketime wrapper's
  // shared semaphore fails now and then when many runs start at once.
  env_strings.insert(env_strings.end(), clock_env.begin(), clock_env.end());
  for (const auto& a : options.args) argv_strings.push_back(a);
  // The configuration file and the error log live in the test's own
  // directory unless the test says otherwise.
  bool home_given = false;
  for (const auto& e : options.env) home_given = home_given || e.rfind("QUILLO_HOME=", 0) == 0;
  if (!home_given) env_strings.push_back("QUILLO_HOME=" + directory);
  for (const auto& e : options.env) env_strings.push_back(e);
  ThroughLauncher(argv_strings, env_strings);

  // Standard input comes from a file so that a large input never blocks.
  const std::string input_path = directory + "/.quillo-test-input";
  WriteFile(input_path, options.input);
  const bool windows = options.binary.empty() && TestsWindowsProgram();
  RunResult result;
  for (int attempt = 1;; ++attempt) {
    const auto started = std::chrono::steady_clock::now();
    bool hung = false;
    result = RunOnce(argv_strings, env_strings, directory, input_path, as_nobody, !clock_env.empty(),
                     windows ? kWineRunLimit : 0, hung);
    const auto took = std::chrono::steady_clock::now() - started;
    if (!windows || attempt == kWineStartTries || !(hung || WineNeverStartedIt(result, took))) break;
    std::cerr << (hung ? "note: quillo.exe under wine was still running after a minute; killed and started again\n"
                       : "note: wine ended with status 1 before quillo.exe could have started; started again\n");
  }
  unlink(input_path.c_str());
  // The Windows program ends its lines in CR LF; the tests read LF.
  if (windows) {
    result.out = WithoutCarriageReturns(result.out);
    result.err = WithoutCarriageReturns(result.err);
  }
  return result;
}

}  // namespace

std::vector<std::string> DirectoryNames(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(d)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void ExecQuillo(const std::vector<std::string>& args, const std::string& dir, const std::vector<std::string>& env) {
  if (chdir(dir.c_str()) != 0) _exit(126);
  std::vector<std::string> words = {TestedProgram()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "LANG=C", "QUILLO_HOME=" + dir};
  environment.insert(environment.end(), env.begin(), env.end());
  ThroughLauncher(words, environment);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}
