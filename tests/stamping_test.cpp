// BBS and TEXT through the built binary: screen files stamped, their
// spelling on disk, mode, owner and links kept, names taken as typed, and
// every failure leaving the whole old text under the file's own name.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/transcript_lines.h"

namespace {

using Lines = std::vector<std::string>;

constexpr char kToday[] = "1996-01-22 14:05:09";
const std::string kZ(1, '\x1A');

// A run directory with a configuration, so that no error-log line is
// written and the transcript holds only the stamping lines.
std::string StampDir(const std::string& config = "") {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", config);
  return dir;
}

Lines Shown(const RunResult& result) { return LinesAfterBanner(result); }

TEST(Stamping, BbsStampsTheAnsiScreenFirstAndKeepsTheDiskSpelling) {
  const std::string dir = StampDir();
  WriteFile(dir + "/logo.ans", "\x1b[1;33mLast update: ~01/21/96~ at `10:26 pm`\r\n");
  WriteFile(dir + "/Logo.Asc", "Last update: ~01/21/96~\r\n");
  const RunResult result = RunIn(dir, {"BBS", "logo"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Shown(result), (Lines{"Updating: LOGO.ANS Done!", "Updating: LOGO.ASC Done!", "", kFarewellLine}));
  EXPECT_EQ(ReadFile(dir + "/logo.ans"), "\x1b[1;33mLast update: ~01/22/96~ at `02:05 pm`\r\n");
  EXPECT_EQ(ReadFile(dir + "/Logo.Asc"), "Last update: ~01/22/96~\r\n");
  EXPECT_FALSE(PathExists(dir + "/LOGO.ANS"));
  EXPECT_FALSE(PathExists(dir + "/logo.$$$"));
  EXPECT_FALSE(PathExists(dir + "/Logo.$$$"));
}

TEST(Stamping, BbsWithOnlyTheAsciiScreenStampsThatAlone) {
  const std::string dir = StampDir();
  WriteFile(dir + "/menu.asc", "~~");
  const RunResult result = RunIn(dir, {"bbs", dir + "/MENU"});
  std::string shown_dir = dir;
  for (char& c : shown_dir) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(Shown(result), (Lines{"Updating: " + shown_dir + "/MENU.ASC Done!", "", kFarewellLine}));
  EXPECT_EQ(ReadFile(dir + "/menu.asc"), "~01/22/96~");
}

// NOMARKS leaves plain text, so a second run finds nothing to change.
TEST(Stamping, NomarksLeavesPlainTextThatTheNextRunKeeps) {
  const std::string dir = StampDir();
  WriteFile(dir + "/news.txt", "Last update: ~01/21/96~\r\nTime: `x`\r\n");
  RunIn(dir, {"TEXT", "news.txt", "nomarks"});
  const std::string plain = "Last update: 01/22/96\r\nTime: 02:05 pm\r\n";
  EXPECT_EQ(ReadFile(dir + "/news.txt"), plain);
  RunIn(dir, {"TEXT", "news.txt"});
  EXPECT_EQ(ReadFile(dir + "/news.txt"), plain);
}

TEST(Stamping, FieldsLineEndsCtrlZAndBinaryBytes) {
  const std::string dir = StampDir();
  std::string binary;
  for (int i = 0; i < 256; ++i) {
    if (i != '~' && i != '`' && i != 0x1A) binary += static_cast<char>(i);
  }
  WriteFile(dir + "/screen.ans", binary + "~~ ~old\r\ntext~ `t`" + binary + kZ + "trailing ~data~");
  const RunResult result = RunIn(dir, {"TEXT", "SCREEN.ANS"});
  EXPECT_EQ(Shown(result), (Lines{"Updating: SCREEN.ANS Done!", "", kFarewellLine}));
  EXPECT_EQ(ReadFile(dir + "/screen.ans"),
            binary + "~01/22/96~ ~01/22/96~ `02:05 pm`" + binary + kZ + "trailing ~data~");
}

TEST(Stamping, AnUnterminatedFieldIsKeptToTheEndOfTheFile) {
  const std::string dir = StampDir();
  WriteFile(dir + "/open.txt", "~a~ costs 5~ and more" + kZ + "\r\n");
  RunIn(dir, {"TEXT", "open.txt"});
  EXPECT_EQ(ReadFile(dir + "/open.txt"), "~01/22/96~ costs 5~ and more" + kZ + "\r\n");
}

TEST(Stamping, ConfiguredMarkersAndEqualMarkers) {
  const std::string custom = StampDir("DATECHAR=$\r\nTIMECHAR=#\r\n");
  WriteFile(custom + "/a.txt", "$old$ #old# ~kept~");
  RunIn(custom, {"TEXT", "a.txt"});
  EXPECT_EQ(ReadFile(custom + "/a.txt"), "$01/22/96$ #02:05 pm# ~kept~");

  const std::string equal = StampDir("DATECHAR=#\r\nTIMECHAR=#\r\n");
  WriteFile(equal + "/a.txt", "#one# #two#");
  RunIn(equal, {"TEXT", "a.txt"});
  EXPECT_EQ(ReadFile(equal + "/a.txt"), "#01/22/96# #01/22/96#");
}

// The art's SAUCE record after the Ctrl-Z stays, with the new text length.
TEST(Stamping, ASauceRecordSurvivesWithItsFileSize) {
  const std::string dir = StampDir();
  std::string record = "SAUCE00";
  record.resize(128, ' ');
  const std::string art = "\x1b[0mLogo ~x~\r\n";
  const std::string comments = "COMNT" + std::string(64, 'c');
  record[104] = 1;
  WriteFile(dir + "/logo.ans", art + kZ + comments + record);
  RunIn(dir, {"BBS", "LOGO"});
  const std::string stamped = "\x1b[0mLogo ~01/22/96~\r\n";
  std::string expected_record = record;
  expected_record.replace(90, 4, std::string{static_cast<char>(stamped.size()), 0, 0, 0});
  EXPECT_EQ(ReadFile(dir + "/logo.ans"), stamped + kZ + comments + expected_record);
}

// The samples every package ships (packaging/samples): BBS LOGO gives both
// screens today's date and time, and with NOMARKS the ANSI screen's SAUCE
// record gets the shorter text's length.
TEST(Stamping, TheShippedSampleScreensGetTheDateAndTime) {
  const std::string samples = std::string(QUILLO_SOURCE_DIR) + "/packaging/samples/";
  const std::string dir = StampDir();
  for (const char* name : {"LOGO.ANS", "LOGO.ASC"}) WriteFile(dir + "/" + name, ReadFile(samples + name));
  const RunResult result = RunIn(dir, {"BBS", "LOGO"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Shown(result), (Lines{"Updating: LOGO.ANS Done!", "Updating: LOGO.ASC Done!", "", kFarewellLine}));
  for (const char* name : {"LOGO.ANS", "LOGO.ASC"}) {
    std::string want = ReadFile(samples + name);
    ASSERT_NE(want.find("~01/01/90~"), std::string::npos) << name;
    ASSERT_NE(want.find("`12:00 am`"), std::string::npos) << name;
    want.replace(want.find("~01/01/90~"), 10, "~01/22/96~");
    want.replace(want.find("`12:00 am`"), 10, "`02:05 pm`");
    EXPECT_EQ(ReadFile(dir + "/" + name), want) << name;
  }
  ASSERT_EQ(RunIn(dir, {"BBS", "LOGO", "NOMARKS"}).status, 0);
  const std::string plain = ReadFile(dir + "/LOGO.ANS");
  const size_t text = plain.find(kZ);
  ASSERT_NE(text, std::string::npos);
  const std::string sauce = plain.substr(plain.size() - 128);
  ASSERT_EQ(sauce.substr(0, 7), "SAUCE00");
  uint32_t size = 0;
  for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<uint8_t>(sauce[90 + i]);
  EXPECT_EQ(size, text);
  EXPECT_EQ(plain.find('~'), std::string::npos);
}

// Names of the DOS program's temporary files, and stray files of a run
// that was killed, never stop a later run and are never touched.
TEST(Stamping, LeftoverFilesOfEarlierRunsAreLeftAlone) {
  const std::string dir = StampDir();
  const std::string sub = dir + "/news.d";
  mkdir(sub.c_str(), 0755);
  const Lines leftovers = {sub + "/.$$$", sub + "/bulletin.$$$", sub + "/.bulletin.quillo-abc123", dir + "/.$$$",
                           dir + "/NEWS.$$$"};
  for (const std::string& name : leftovers) WriteFile(name, "an earlier run's text");
  WriteFile(sub + "/bulletin", "~x~");
  WriteFile(dir + "/news.txt", "~old~");
  for (const std::string& name : {std::string("news.d/bulletin"), std::string("news.txt")}) {
    const RunResult result = RunIn(dir, {"TEXT", name});
    EXPECT_EQ(result.status, 0) << name << result.err;
  }
  EXPECT_EQ(ReadFile(sub + "/bulletin"), "~01/22/96~");
  EXPECT_EQ(ReadFile(dir + "/news.txt"), "~01/22/96~");
  for (const std::string& name : leftovers) EXPECT_EQ(ReadFile(name), "an earlier run's text") << name;
  EXPECT_EQ(DirectoryNames(sub).size(), 4u);
}

TEST(Stamping, AReadOnlyDirectoryOrAnUnreadableFileChangesNothing) {
  const std::string dir = StampDir();
  WriteFile(dir + "/news.txt", "~old~");
  WriteFile(dir + "/secret.txt", "~old~");
  chmod((dir + "/QUILLO.CFG").c_str(), 0644);
  chmod((dir + "/news.txt").c_str(), 0644);
  chmod((dir + "/secret.txt").c_str(), 0200);
  chmod(dir.c_str(), 0555);
  const RunResult locked = RunIn(dir, {"TEXT", "news.txt"}, kToday, true);
  EXPECT_EQ(locked.status, 5) << locked.out << locked.err;
  EXPECT_EQ(Shown(locked), (Lines{"Updating: NEWS.TXT"}));
  const RunResult unreadable = RunIn(dir, {"TEXT", "secret.txt"}, kToday, true);
  EXPECT_EQ(unreadable.status, 0);
  EXPECT_EQ(Shown(unreadable), (Lines{"Unable to update SECRET.TXT", "", kFarewellLine}));
  chmod(dir.c_str(), 0700);
  chmod((dir + "/secret.txt").c_str(), 0600);  // read back as its owner, who need not be root
  EXPECT_EQ(ReadFile(dir + "/news.txt"), "~old~");
  EXPECT_EQ(ReadFile(dir + "/secret.txt"), "~old~");
  EXPECT_EQ(DirectoryNames(dir), (Lines{"QUILLO.CFG", "news.txt", "secret.txt"}));
}

// A disk that fills while the new file is written: the run ends with the
// write error, the old text stays whole under its name, nothing is left.
TEST(Stamping, AFullDiskKeepsTheWholeOldText) {
  const std::string dir = MakeTempDir();
  if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no small tmpfs here; the copy loop's unit tests cover a full disk";
  }
  WriteFile(dir + "/QUILLO.CFG", "");
  std::string text;
  while (text.size() < 40000) text += "line with a field ~x~\r\n";
  WriteFile(dir + "/big.txt", text);
  const RunResult result = RunIn(dir, {"TEXT", "big.txt"});
  EXPECT_EQ(result.status, 101) << result.err;
  EXPECT_EQ(result.err.rfind("Runtime error 101 at ", 0), 0u) << result.err;
  EXPECT_EQ(ReadFile(dir + "/big.txt"), text);
  EXPECT_EQ(DirectoryNames(dir), (Lines{"QUILLO.CFG", "big.txt"}));
  umount2(dir.c_str(), MNT_DETACH);
}

// Two runs on one file at the same moment: one stamps it, the other
// stops cleanly; the text is never lost and no temporary file is left.
TEST(Stamping, TwoRunsAtOnceNeverLoseTheFile) {
  std::string text;
  while (text.size() < 4000000) text += "screen text ~01/21/96~ and `10:26 pm`\r\n";
  std::string stamped;
  while (stamped.size() < text.size()) stamped += "screen text ~01/22/96~ and `02:05 pm`\r\n";
  for (int round = 0; round < 4; ++round) {
    const std::string dir = StampDir();
    WriteFile(dir + "/race.txt", text);
    int statuses[2];
    pid_t children[2];
    for (pid_t& child : children) {
      child = fork();
      if (child == 0) _exit(RunIn(dir, {"TEXT", "race.txt"}).status);
    }
    for (int i = 0; i < 2; ++i) {
      int status = 0;
      waitpid(children[i], &status, 0);
      statuses[i] = WEXITSTATUS(status);
    }
    for (int status : statuses) EXPECT_TRUE(status == 0 || status == 2 || status == 5) << status;
    EXPECT_TRUE(ReadFile(dir + "/race.txt") == stamped) << "round " << round;
    EXPECT_EQ(DirectoryNames(dir), (Lines{"QUILLO.CFG", "race.txt"}));
  }
}

}  // namespace

namespace {

constexpr uid_t kOtherUser = 65534;

struct StatResult {
  bool exists = false;
  struct stat st{};
};

StatResult Lstat(const std::string& path) {
  StatResult r;
  r.exists = lstat(path.c_str(), &r.st) == 0;
  return r;
}

// One kind of file for TEXT: how it is made, what the run must show, and
// what must hold afterwards. `grows` picks a text whose fields change
// length (a new file renamed over the old one) or keep it (written in
// place); every kind runs both ways.
struct FileKind {
  const char* what;
  std::function<void(const std::string& dir, const std::string& text)> make;
  std::string typed;  // the argument of TEXT
  int status;
  bool stamped;  // else the file named `file` keeps its text
  std::string file;
  std::function<void(const std::string& dir)> check;
  bool needs_root = false;
  bool unprivileged = false;
};

const std::string kSameLength = "Row ~01/21/96~ at `10:26 pm`\r\n";
const std::string kSameLengthStamped = "Row ~01/22/96~ at `02:05 pm`\r\n";
const std::string kGrows = "Row ~~ at ``\r\n";
const std::string kGrowsStamped = "Row ~01/22/96~ at `02:05 pm`\r\n";

void Plain(const std::string& dir, const std::string& name, const std::string& text, mode_t mode) {
  WriteFile(dir + "/" + name, text);
  chmod((dir + "/" + name).c_str(), mode);
}

std::vector<FileKind> FileKinds() {
  return {
      {"mode 600 under umask 000", [](auto& d, auto& t) { Plain(d, "k.txt", t, 0600); }, "k.txt", 0, true, "k.txt",
       [](auto& d) { EXPECT_EQ(Lstat(d + "/k.txt").st.st_mode & 07777, 0600u); }},
      {"mode 755", [](auto& d, auto& t) { Plain(d, "run.sh", t, 0755); }, "run.sh", 0, true, "run.sh",
       [](auto& d) { EXPECT_EQ(Lstat(d + "/run.sh").st.st_mode & 07777, 0755u); }},
      {"read-only file",
       [](auto& d, auto& t) {
         Plain(d, "ro.txt", t, 0444);
         if (geteuid() == 0) chown((d + "/ro.txt").c_str(), kOtherUser, kOtherUser);
       },
       "ro.txt", 5, false, "ro.txt", [](auto& d) { EXPECT_EQ(Lstat(d + "/ro.txt").st.st_mode & 07777, 0444u); },
       false, true},
      {"another user's file",
       [](auto& d, auto& t) {
         Plain(d, "theirs.txt", t, 0640);
         chown((d + "/theirs.txt").c_str(), kOtherUser, kOtherUser);
       },
       "theirs.txt", 0, true, "theirs.txt",
       [](auto& d) {
         const StatResult r = Lstat(d + "/theirs.txt");
         EXPECT_EQ(r.st.st_uid, kOtherUser);
         EXPECT_EQ(r.st.st_gid, kOtherUser);
         EXPECT_EQ(r.st.st_mode & 07777, 0640u);
       },
       true},
      {"symbolic link",
       [](auto& d, auto& t) {
         mkdir((d + "/art").c_str(), 0755);
         Plain(d, "art/logo.ans", t, 0644);
         symlink("art/logo.ans", (d + "/link.ans").c_str());
       },
       "link.ans", 0, true, "art/logo.ans",
       [](auto& d) {
         EXPECT_TRUE(S_ISLNK(Lstat(d + "/link.ans").st.st_mode));
         EXPECT_EQ(DirectoryNames(d + "/art"), (Lines{"logo.ans"}));
       }},
      {"dangling link", [](auto& d, auto&) { symlink("nowhere.ans", (d + "/gone.ans").c_str()); }, "gone.ans", 0,
       false, "", [](auto& d) { EXPECT_FALSE(Lstat(d + "/nowhere.ans").exists); }},
      {"FIFO", [](auto& d, auto&) { mkfifo((d + "/pipe.ans").c_str(), 0644); }, "pipe.ans", 0, false, "",
       [](auto& d) { EXPECT_TRUE(S_ISFIFO(Lstat(d + "/pipe.ans").st.st_mode)); }},
      {"case variants",
       [](auto& d, auto& t) {
         Plain(d, "notes.txt", t, 0644);
         Plain(d, "NOTES.TXT", "other ~x~", 0644);
       },
       "notes.txt", 0, true, "notes.txt", [](auto& d) { EXPECT_EQ(ReadFile(d + "/NOTES.TXT"), "other ~x~"); }},
      {"another UTF-8 letter is another name", [](auto& d, auto& t) { Plain(d, "b\xc3\xa5r.txt", t, 0644); },
       "b\xc3\xa4r.txt", 0, false, "b\xc3\xa5r.txt",
       [](auto& d) { EXPECT_FALSE(Lstat(d + "/b\xc3\xa4r.txt").exists); }},
      {"UTF-8 name", [](auto& d, auto& t) { Plain(d, "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.txt", t, 0644); },
       "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.txt", 0, true,
       "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.txt", [](auto&) {}},
  };
}

TEST(Stamping, EveryKindOfFileKeepsWhatTheUserHad) {
  for (const FileKind& kind : FileKinds()) {
    if (kind.needs_root && geteuid() != 0) {
      std::printf("skipped \"%s\": needs root to give a file to another user\n", kind.what);
      continue;
    }
    for (const bool grows : {false, true}) {
      const std::string& text = grows ? kGrows : kSameLength;
      const std::string dir = StampDir();
      chmod(dir.c_str(), 0777);
      chmod((dir + "/QUILLO.CFG").c_str(), 0644);
      kind.make(dir, text);
      const mode_t old_umask = umask(0);
      const RunResult result = RunIn(dir, {"TEXT", kind.typed}, kToday, kind.unprivileged);
      umask(old_umask);
      const std::string what = std::string(kind.what) + (grows ? ", fields grow" : ", fields keep their length");
      EXPECT_EQ(result.status, kind.status) << what << result.out << result.err;
      if (!kind.file.empty()) {
        EXPECT_EQ(ReadFile(dir + "/" + kind.file), kind.stamped ? (grows ? kGrowsStamped : kSameLengthStamped) : text)
            << what;
      }
      if (kind.status == 0 && !kind.stamped) {
        EXPECT_NE(result.out.find("Could not locate file: "), std::string::npos) << what << result.out;
      }
      kind.check(dir);
    }
  }
}

// Fields written in place leave the file itself: its inode, so a hard
// link sees the new text too, and nothing needs saying. A field that
// changes length takes a new file, which splits the name from its other
// links, as sed -i does: the run says so in one line naming the file.
TEST(Stamping, FieldsOfTheSameLengthAreWrittenIntoTheFileItself) {
  const std::string dir = StampDir();
  WriteFile(dir + "/logo.ans", kSameLength);
  link((dir + "/logo.ans").c_str(), (dir + "/same.ans").c_str());
  const ino_t before = Lstat(dir + "/logo.ans").st.st_ino;
  const RunResult in_place = RunIn(dir, {"BBS", "logo"});
  EXPECT_EQ(in_place.status, 0);
  EXPECT_EQ(in_place.err, "");
  EXPECT_EQ(Lstat(dir + "/logo.ans").st.st_ino, before);
  EXPECT_EQ(ReadFile(dir + "/same.ans"), kSameLengthStamped);

  WriteFile(dir + "/main.ans", kGrows);
  link((dir + "/main.ans").c_str(), (dir + "/files.ans").c_str());
  const RunResult split = RunIn(dir, {"BBS", "main"});
  EXPECT_EQ(split.status, 0) << split.err;
  EXPECT_EQ(ReadFile(dir + "/main.ans"), kGrowsStamped);
  EXPECT_EQ(ReadFile(dir + "/files.ans"), kGrows);
  char* real = realpath(dir.c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(split.err, "quillo: " + std::string(real) + "/main.ans was split from its other hard links, which keep "
                       "the old text\n");
  std::free(real);
}

// Everything from the first Ctrl-Z on is data, copied unchanged.
TEST(Stamping, BinaryDataAfterCtrlZKeepsEveryByte) {
  const std::string dir = StampDir();
  std::string data;
  uint32_t seed = 1996;
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1103515245u + 12345u;
    data += static_cast<char>(seed >> 24);
  }
  data[100] = '\x1A';
  data[50] = 'x';  // not a marker before the Ctrl-Z
  for (int i = 0; i < 100; ++i) {
    if (data[i] == '~' || data[i] == '`' || data[i] == '\x1A') data[i] = '.';
  }
  WriteFile(dir + "/x.dat", data);
  EXPECT_EQ(RunIn(dir, {"TEXT", "x.dat"}).status, 0);
  EXPECT_TRUE(ReadFile(dir + "/x.dat") == data);
}


// The user nobody, for the runs of root over another user's files.
constexpr uid_t kNobody = 65534;

// Starts quillo with `args` in `dir` (and `env`) and stops it once it has `path` open
// (seen through /proc): the moment after which another user's moves must
// no longer change where the run writes. Gives the stopped run's pid, or
// -1 when the run ended or never opened the file within 20 s.
pid_t StopOnceOpen(const std::string& dir, const std::vector<std::string>& args, const std::string& file,
                   const std::vector<std::string>& env = {}) {
  char* real = realpath(file.c_str(), nullptr);  // as /proc shows it
  if (real == nullptr) return -1;
  const std::string path = real;
  std::free(real);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    ExecQuillo(args, dir, env);
  }
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (int wait = 0; wait < 20000; ++wait) {
    if (DIR* d = opendir(fds.c_str())) {
      bool open_now = false;
      while (const dirent* entry = readdir(d)) {
        char target[4096];
        const ssize_t n = readlinkat(dirfd(d), entry->d_name, target, sizeof target);
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == path) open_now = true;
      }
      closedir(d);
      if (open_now && kill(pid, SIGSTOP) == 0) {
        int status = 0;
        waitpid(pid, &status, WUNTRACED);
        if (WIFSTOPPED(status)) return pid;
        return -1;
      }
    }
    usleep(1000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Runs `step` as the user nobody in a child process; true when it returned true.
bool AsNobody(const std::function<bool()>& step) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0) _exit(2);
    _exit(step() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A user's BBS folder u/bbs beside a folder of root's, as a root run from
// cron meets them.
struct UsersFolder {
  std::string dir = StampDir();
  std::string home = dir + "/u";
  std::string bbs = home + "/bbs";
  std::string own = dir + "/root-owned";
  // The folders, and `files` (name, text) of the user's in bbs; false
  // when a step failed.
  bool Make(const std::vector<std::pair<std::string, std::string>>& files) const {
    if (chmod(dir.c_str(), 0755) != 0) return false;
    for (const std::string& folder : {home, bbs, own}) {
      if (mkdir(folder.c_str(), 0755) != 0) return false;
    }
    for (const auto& [name, text] : files) {
      WriteFile(bbs + "/" + name, text);
      if (chown((bbs + "/" + name).c_str(), kNobody, kNobody) != 0) return false;
    }
    return chown(home.c_str(), kNobody, kNobody) == 0 && chown(bbs.c_str(), kNobody, kNobody) == 0;
  }
  // As the user: bbs moved to bbs.old, and a link to root's folder put in
  // its place.
  bool ReplaceByLink() const {
    return AsNobody([&] {
      return rename(bbs.c_str(), (home + "/bbs.old").c_str()) == 0 && symlink(own.c_str(), bbs.c_str()) == 0;
    });
  }
};

// Continues the stopped `run` and gives its exit status (-1 when it was
// ended by a signal).
int ContinueToEnd(pid_t run) {
  kill(run, SIGCONT);
  int status = 0;
  waitpid(run, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Root stamps a screen in a user's folder from cron. Once the run has the
// file open, the user moves the folder away and puts a link to a folder
// of root's in its place: the new text still goes to the folder the file
// was opened in (now under its new name), and root's file of that name is
// left alone.
TEST(Stamping, AFolderReplacedByALinkDuringARootRunNeverRedirectsIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root stamping the folder of another user";
  QUILLO_SKIP_UNDER_EMULATOR("the emulator's own descriptors");
  // The one field that grows comes last, so the run reads the whole file
  // before it knows that the text takes a new file.
  std::string text;
  while (text.size() < 16000000) text += "screen text without any field, row after row\r\n";
  text += "~1/1/96~\r\n";
  const UsersFolder f;
  ASSERT_TRUE(f.Make({{"target.txt", text}}));
  WriteFile(f.own + "/target.txt", "root's own text\r\n");
  const pid_t run = StopOnceOpen(f.dir, {"TEXT", "u/bbs/target.txt"}, f.bbs + "/target.txt");
  ASSERT_GT(run, 0) << "the run was never caught with the file open";
  EXPECT_TRUE(f.ReplaceByLink());
  EXPECT_EQ(ContinueToEnd(run), 0);
  EXPECT_TRUE(ReadFile(f.own + "/target.txt") == "root's own text\r\n") << "root's file was replaced";
  EXPECT_EQ(DirectoryNames(f.own), (Lines{"target.txt"}));
  const std::string moved = ReadFile(f.home + "/bbs.old/target.txt");
  EXPECT_EQ(moved.size(), text.size() + 2) << "stamped with a date of 8 characters";
  EXPECT_EQ(moved.compare(0, text.size() - 10, text, 0, text.size() - 10), 0);
  EXPECT_EQ(Lstat(f.home + "/bbs.old/target.txt").st.st_uid, kNobody);
}

// How another user locks a file: as one who may only read it, or (the
// last) as one who may write it, which is a run's turn.
enum class NobodysLock { kFlock, kReadLock, kOwnReadLock, kOwnWriteLock };

// The user nobody holds `lock` on `path`, open for reading only (for
// writing with kOwnWriteLock), until the object goes.
class NobodyHoldsLock {
 public:
  NobodyHoldsLock(const std::string& path, NobodysLock lock) {
    int ready[2];
    // Close-on-exec: a run started meanwhile must not keep the release open.
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release_, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release_[1]);
      char ok = 0;
      if (setresgid(kNobody, kNobody, kNobody) == 0 && setresuid(kNobody, kNobody, kNobody) == 0) {
        const bool writer = lock == NobodysLock::kOwnWriteLock;
        const int fd = open(path.c_str(), writer ? O_RDWR : O_RDONLY);
        struct flock whole = {};
        whole.l_type = writer ? F_WRLCK : F_RDLCK;
        whole.l_whence = SEEK_SET;
        if (lock == NobodysLock::kFlock) ok = fd >= 0 && flock(fd, LOCK_EX) == 0;
        if (lock == NobodysLock::kReadLock) ok = fd >= 0 && fcntl(fd, F_SETLK, &whole) == 0;
        if (lock == NobodysLock::kOwnReadLock || writer) ok = fd >= 0 && fcntl(fd, F_OFD_SETLK, &whole) == 0;
      }
      if (write(ready[1], &ok, 1) != 1) _exit(1);
      char end;
      while (read(release_[0], &end, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release_[0]);
    char ok = 0;
    held_ = read(ready[0], &ok, 1) == 1 && ok == 1;
    close(ready[0]);
  }
  ~NobodyHoldsLock() {
    close(release_[1]);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  bool held_ = false;
};

// A user who may only read a screen locks it, as a viewer might or to
// stall root's runs: root's stamps and renames go ahead at once, whatever
// kind of lock the reader holds. Only a user who may write the file can
// hold a run's turn.
TEST(Stamping, AReadersLockNeverDelaysAStampOrARename) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root running over the lock of another user who may only read";
  for (const NobodysLock lock : {NobodysLock::kFlock, NobodysLock::kReadLock, NobodysLock::kOwnReadLock}) {
    const std::string what = "lock " + std::to_string(static_cast<int>(lock));
    const std::string dir = StampDir();
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    WriteFile(dir + "/same.ans", kSameLength);
    WriteFile(dir + "/grows.txt", "~1/1/96~\r\n");
    WriteFile(dir + "/ra.log", "log text");
    {
      const NobodyHoldsLock same(dir + "/same.ans", lock);
      const NobodyHoldsLock grows(dir + "/grows.txt", lock);
      const NobodyHoldsLock log(dir + "/ra.log", lock);
      ASSERT_TRUE(same.held() && grows.held() && log.held()) << what;
      EXPECT_EQ(RunIn(dir, {"BBS", "same"}).status, 0) << what;
      EXPECT_EQ(RunIn(dir, {"TEXT", "grows.txt"}).status, 0) << what;
      EXPECT_EQ(RunIn(dir, {"DATENAME", "RA/ra.log"}).status, 0) << what;
    }
    EXPECT_EQ(ReadFile(dir + "/same.ans"), kSameLengthStamped) << what;
    EXPECT_EQ(ReadFile(dir + "/grows.txt"), "~01/22/96~\r\n") << what;
    EXPECT_EQ(ReadFile(dir + "/RA012296.log"), "log text") << what;
  }
}

// Root renames a log in a user's folder from cron while the user, who owns
// the log, holds a run's turn on it: the run waits. Meanwhile the user
// moves the folder away and puts a link to a folder of root's in its
// place: the log is still renamed in the folder it was found in, and
// root's file of the same name is left alone.
TEST(Stamping, AFolderReplacedByALinkDuringARootRenameNeverRedirectsIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root renaming in the folder of another user";
  QUILLO_SKIP_UNDER_EMULATOR("the emulator's own descriptors");
  const UsersFolder f;
  ASSERT_TRUE(f.Make({{"ra.log", "the user's log\n"}}));
  WriteFile(f.own + "/ra.log", "root's own log\n");
  const std::string log = f.bbs + "/ra.log";
  pid_t run = -1;
  {
    const NobodyHoldsLock turn(log, NobodysLock::kOwnWriteLock);
    ASSERT_TRUE(turn.held());
    run = StopOnceOpen(f.dir, {"DATENAME", "u/bbs/ra.log"}, log, FrozenClockEnv(kToday));
    ASSERT_GT(run, 0) << "the run was never caught waiting for its turn";
    EXPECT_TRUE(f.ReplaceByLink());
  }
  EXPECT_EQ(ContinueToEnd(run), 0);
  EXPECT_EQ(DirectoryNames(f.own), (Lines{"ra.log"})) << "root's folder changed";
  EXPECT_EQ(ReadFile(f.own + "/ra.log"), "root's own log\n");
  EXPECT_EQ(DirectoryNames(f.home + "/bbs.old"), (Lines{"012296.log"}));
  EXPECT_EQ(ReadFile(f.home + "/bbs.old/012296.log"), "the user's log\n");
}

// In a forked child: a mount namespace of its own (a user namespace too
// when not root), with an overlay at `base`/merged whose lower layer holds
// `files` (name and text) and the hard link files.ans of main.ans, as a
// container's disk is mounted (index=off). An empty string, or why not.
std::string MountOverlay(const std::string& base, const std::vector<std::pair<std::string, std::string>>& files) {
  if (geteuid() != 0) {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("no user namespace: ") + strerror(errno);
    WriteFile("/proc/self/setgroups", "deny");
    WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  } else if (unshare(CLONE_NEWNS) != 0) {
    return std::string("no mount namespace: ") + strerror(errno);
  }
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "cannot make the mounts private";
  if (mount("tmpfs", base.c_str(), "tmpfs", 0, nullptr) != 0) return std::string("no tmpfs: ") + strerror(errno);
  for (const char* part : {"/lower", "/upper", "/work", "/merged"}) mkdir((base + part).c_str(), 0755);
  for (const auto& [name, text] : files) WriteFile(base + "/lower/" + name, text);
  link((base + "/lower/main.ans").c_str(), (base + "/lower/files.ans").c_str());
  const std::string options = "lowerdir=" + base + "/lower,upperdir=" + base + "/upper,workdir=" + base + "/work,index=off";
  if (mount("overlay", (base + "/merged").c_str(), "overlay", 0, options.c_str()) != 0) {
    return std::string("no overlayfs: ") + strerror(errno);
  }
  return std::string();
}

// A container's overlay disk copies a file up to its upper layer when it
// is first opened for writing, and with a second hard link in the lower
// layer the name then names a new inode: the first stamp works as the
// second does, in place and through a new file.
TEST(Stamping, TheFirstStampOnAnOverlayDiskWorks) {
  const std::vector<std::string> clock = FrozenClockEnv(kToday);
  for (const bool grows : {false, true}) {
    const std::string& text = grows ? kGrows : kSameLength;
    const std::string base = MakeTempDir();
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(report[0]);
      std::string said = MountOverlay(base, {{"QUILLO.CFG", ""}, {"main.ans", text}});
      int status = -1;
      if (said.empty()) {
        const pid_t run = fork();
        if (run == 0) {
          const int null = open("/dev/null", O_RDWR);
          dup2(null, 0);
          dup2(null, 1);
          ExecQuillo({"BBS", "main"}, base + "/merged", clock);
        }
        waitpid(run, &status, 0);
        said = std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) + "\n" +
               ReadFile(base + "/merged/main.ans");
      } else {
        said = "skip\n" + said;
      }
      if (write(report[1], said.data(), said.size()) < 0) _exit(1);
      _exit(0);
    }
    close(report[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
    close(report[0]);
    waitpid(pid, nullptr, 0);
    const size_t line_end = said.find('\n');
    ASSERT_NE(line_end, std::string::npos) << said;
    if (said.compare(0, line_end, "skip") == 0) GTEST_SKIP() << "cannot mount an overlay here: " << said.substr(5);
    const std::string what = grows ? "fields grow" : "fields keep their length";
    EXPECT_EQ(said.substr(0, line_end), "0") << what;
    EXPECT_EQ(said.substr(line_end + 1), grows ? kGrowsStamped : kSameLengthStamped) << what;
  }
}

// A field longer than 4 GiB that changes length takes the rewrite like any
// other: its length is never counted modulo 2^32 (where 2^32 + 10 bytes
// would pass for the 10 of a date field and be patched in place). The
// file is sparse, so it costs reading, not disk; on a tmpfs where there is
// one, which reads a hole without filling the page cache.
TEST(Stamping, AFieldPastFourGibibytesThatChangesLengthIsRewritten) {
  char shm_dir[] = "/dev/shm/quillo-test-XXXXXX";
  const bool on_tmpfs = mkdtemp(shm_dir) != nullptr;
  struct Cleanup {
    const char* dir;
    ~Cleanup() {
      if (dir != nullptr) RemoveTree(dir);
    }
  } cleanup{on_tmpfs ? shm_dir : nullptr};
  const std::string dir = on_tmpfs ? std::string(shm_dir) : StampDir();
  if (on_tmpfs) WriteFile(dir + "/QUILLO.CFG", "");
  const std::string path = dir + "/huge.txt";
  const uint64_t inside = (uint64_t{1} << 32) + 8;  // with its markers, 2^32 + 10 bytes
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const bool made = pwrite(fd, "~", 1, 0) == 1 && pwrite(fd, "~\r\n", 3, static_cast<off_t>(1 + inside)) == 3;
  const int error = errno;
  close(fd);
  if (!made) {
    unlink(path.c_str());
    GTEST_SKIP() << "this file system cannot hold a sparse file past 4 GiB: " << strerror(error);
  }
  const ino_t before = Lstat(path).st.st_ino;
  const RunResult result = RunIn(dir, {"TEXT", "huge.txt"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(Lstat(path).st.st_ino, before);
  ASSERT_EQ(Lstat(path).st.st_size, 12);  // "~MM/DD/YY~" and the line end
  EXPECT_EQ(ReadFile(path).substr(9), "~\r\n");
}

}  // namespace
