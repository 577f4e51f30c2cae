// Replacing a file's text on a POSIX file system so that its name holds
// the whole old text or the whole new one at every moment: the new text
// goes to a fresh file in the same directory, which gets the old file's
// mode, owner and group, and is renamed over the old name; or, when every
// field keeps its length, the changed bytes are written in place while
// the signals that end the program wait (files_in_place.cpp). Each
// rewrite's state is the record that host::Rewrite owns
// (posix_rewrite.h); the new file is made and renamed in the directory the
// old file was opened in, through one handle of it (files_replacement.cpp).
//
// Quillo's own runs on one file take turns: each holds a write lock on
// the file (open for writing, so a user who may only read it can hold no
// turn) from opening it until its new text has the name (or its fields
// are written), and looks again after the lock that the name still names
// that file; a rename of the file (DATENAME) takes the same lock.
// The signals, the guard of a named new file and the turns are in
// file_guards.cpp; what the new file takes after the old in
// file_attributes.cpp.
//
// The new text is not forced to the disk before the rename: a killed run,
// a full disk or a failing write can never cut the file short (the rename
// comes only after every write and the close succeeded), and the file
// systems in common use write a file renamed over another before the
// rename itself; forcing it would cost several times the whole run.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/codes.h"
#include "platform/files.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/posix_paths.h"
#include "platform/posix/posix_rewrite.h"

using host::RewriteRecord;
using posix_files::Discard;
using posix_files::Failed;
using posix_files::OldFile;
using posix_files::Replacement;

namespace {

// How often the old file is opened again after another run of ours
// replaced it while this one waited for its turn.
constexpr int kNameTries = 100;

// The rewrite under way, for the way out of a run that ends half-way (a
// run-time error while the new text is written): its named new file goes
// with the run, and the signals held for an in-place pass are let go.
RewriteRecord* Underway = nullptr;

void Abandon(RewriteRecord& r) {
  posix_files::StopPatching(r);
  Discard(r.replacement);
}

// A record for a new rewrite; one left by a rewrite that never finished
// goes first.
RewriteRecord& StartRecord(host::Rewrite& rewrite) {
  if (Underway != nullptr) {
    Abandon(*Underway);
    delete Underway;
  }
  Underway = new RewriteRecord();
  rewrite.record = Underway;
  return *Underway;
}

struct DiscardAtExit {
  ~DiscardAtExit() {
    if (Underway != nullptr) Abandon(*Underway);
  }
} UnderwayDiscarded;

// ext4 and btrfs write a new file out before it replaces another by a
// rename (so that a crash cannot leave an empty file under the name), and
// the rename waits for all of it to be sent to the disk. Sending each
// stretch as soon as it is written lets the disk work while the rest is
// made, instead of after; the data and its safety are the same.
constexpr uint64_t kWriteEarlyStretch = uint64_t{8} << 20;
constexpr long kExt4Magic = 0xEF53;
constexpr long kBtrfsMagic = 0x9123683E;

bool WritesOutOnRename(int fd) {
  struct statfs system;
  if (fstatfs(fd, &system) != 0) return false;
  return system.f_type == kExt4Magic || system.f_type == kBtrfsMagic;
}

// `count` more bytes of the new text were written.
void NoteNewText(Replacement& r, uint64_t count) {
  if (!r.write_early) return;
  r.written += count;
  if (r.written - r.started >= kWriteEarlyStretch) {
    // Only a start: the call does not wait for the disk, and a failure
    // leaves the data to the rename as before.
    sync_file_range(r.fd, static_cast<off_t>(r.started), static_cast<off_t>(r.written - r.started),
                    SYNC_FILE_RANGE_WRITE);
    r.started = r.written;
  }
}

// Old text copied to the new file inside the system, where the file
// system copies it on its server (NFS, SMB, Ceph): the text then does not
// travel over the network a second time. A local file system copies it
// page by page through a pipe, which was measured at twice the time of
// writing it from the program's 1 MiB block (ext4, tmpfs; XFS and btrfs
// share blocks only at offsets aligned in both files, which a text whose
// fields grew seldom has), so it is not asked there. Any refusal (a
// kernel or server without it, a short copy, a full disk) ends the copy:
// the caller reads and writes the rest, and a real failure is then
// reported by that read or write.
constexpr uint64_t kCopyPiece = uint64_t{1} << 30;
constexpr long kNfsMagic = 0x6969;
constexpr long kSmb2Magic = 0xFE534D42;
constexpr long kCifsMagic = 0xFF534D42;
constexpr long kCephMagic = 0x00C36400;

bool CopiesOnServer(int fd) {
  struct statfs system;
  if (fstatfs(fd, &system) != 0) return false;
  const long type = static_cast<long>(system.f_type);
  return type == kNfsMagic || type == kSmb2Magic || type == kCifsMagic || type == kCephMagic;
}

uint64_t CopyOldText(host::Rewrite& rewrite, uint64_t offset, uint64_t count) {
  Replacement& r = rewrite.record->replacement;
  uint64_t copied = 0;
  while (copied < count) {
    loff_t from = static_cast<loff_t>(offset + copied);
    const uint64_t left = count - copied;
    const ssize_t n =
        copy_file_range(rewrite.old_file, &from, r.fd, nullptr, static_cast<size_t>(left < kCopyPiece ? left : kCopyPiece), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    copied += static_cast<uint64_t>(n);
    NoteNewText(r, static_cast<uint64_t>(n));
  }
  return copied;
}

}  // namespace

namespace posix_files {

bool copy_in_system_everywhere = false;

void AbandonRewrite() {
  if (Underway != nullptr) Abandon(*Underway);
}

void EndRewrite(host::Rewrite& rewrite) {
  if (rewrite.record == nullptr) return;
  Abandon(*rewrite.record);
  if (Underway == rewrite.record) Underway = nullptr;
  delete rewrite.record;
  rewrite.record = nullptr;
}

}  // namespace posix_files

namespace host {

bool RewritesInPlace() { return true; }

// The old file is looked up by its name once: the directory it is in is
// opened first and kept, and the file is opened in it.
int BeginRewrite(Rewrite& rewrite) {
  rewrite.old_file = kNoFile;
  rewrite.new_file = kNoFile;
  rewrite.in_place = false;
  rewrite.record = nullptr;
  NoteFileOperation();
  const std::string path = posix_files::DiskPath(rewrite.name);
  // The file a symbolic link names is the one rewritten, in its own
  // directory; the link stays as it is.
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return Failed("open", path, errno);
  const std::string target = real;
  std::free(real);
  Replacement& r = StartRecord(rewrite).replacement;
  const auto refuse = [&rewrite](int error) {
    posix_files::EndRewrite(rewrite);
    return error;
  };
  if (const int error = posix_files::OpenDirectoryOf(target, r)) return refuse(error);
  for (int tries = 0;; ++tries) {
    struct stat named;
    if (fstatat(r.directory_fd, r.entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
      return refuse(Failed("open", target, errno));
    }
    if (!S_ISREG(named.st_mode)) return refuse(Failed("open", target, S_ISDIR(named.st_mode) ? EISDIR : EPERM));
    const int fd = posix_files::OpenEntry(r, O_RDWR);
    if (fd < 0) return refuse(Failed("open", target, errno));
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      close(fd);
      return refuse(Failed("open", target, EPERM));
    }
    // The name is checked against the file as opened for writing, not as
    // it was looked at before: an overlay disk (a container's) copies the
    // file up at that open, and the name then names the new inode.
    if (!posix_files::EntryNames(r, fd)) {
      close(fd);
      if (tries < kNameTries) continue;
      return refuse(Failed("open", target, EAGAIN));
    }
    // Another run of ours may have replaced or renamed the file while we
    // waited for our turn: then it is looked up again in its directory.
    if (!posix_files::TakeTurn(fd, target, "open")) {
      close(fd);
      return refuse(kAccessDenied);
    }
    if (!posix_files::EntryNames(r, fd)) {
      close(fd);
      if (tries < kNameTries) continue;
      return refuse(Failed("open", target, EAGAIN));
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (const int error = posix_files::Opened(fd, "open", target, rewrite.old_file)) return refuse(error);
    rewrite.in_place = true;
    posix_files::OfferSpill(rewrite);
    return 0;
  }
}

int CreateNewText(Rewrite& rewrite) {
  struct stat old;
  if (fstat(rewrite.old_file, &old) != 0) return kAccessDenied;
  Replacement& r = rewrite.record->replacement;
  const int error = posix_files::MakeNewFile(r, &old, OldFile{rewrite.old_file, nullptr});
  if (error == 0) {
    rewrite.new_file = static_cast<FileHandle>(r.fd);
    r.write_early = WritesOutOnRename(r.fd);
    if (posix_files::copy_in_system_everywhere || CopiesOnServer(r.fd)) rewrite.copy_old = CopyOldText;
  }
  return error;
}

int WriteNewText(Rewrite& rewrite, const void* buffer, uint32_t count) {
  const int error = Write(rewrite.new_file, buffer, count);
  if (error == 0) NoteNewText(rewrite.record->replacement, count);
  return error;
}

int FinishRewrite(Rewrite& rewrite) {
  // The old file, and our turn with it, is let go only once the new text
  // has the name.
  const int error = posix_files::PutInPlace(rewrite.record->replacement);
  close(rewrite.old_file);
  NoteFileClosed(rewrite.old_file);
  rewrite.old_file = kNoFile;
  rewrite.new_file = kNoFile;
  posix_files::EndRewrite(rewrite);
  return error;
}

int CreateReplacement(Rewrite& rewrite) {
  rewrite.record = nullptr;
  rewrite.new_file = kNoFile;
  NoteFileOperation();
  const std::string path = posix_files::DiskPath(rewrite.name);
  Replacement& r = StartRecord(rewrite).replacement;
  const auto refuse = [&rewrite](int error) {
    posix_files::EndRewrite(rewrite);
    return error;
  };
  if (const int error = posix_files::OpenDirectoryOf(path, r)) return refuse(error);
  struct stat old;
  const struct stat* take_after = nullptr;
  if (fstatat(r.directory_fd, r.entry.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISREG(old.st_mode)) {
      if (faccessat(r.directory_fd, r.entry.c_str(), W_OK, AT_EACCESS) != 0) {
        return refuse(Failed("replace", path, errno));
      }
      take_after = &old;
    } else if (!S_ISLNK(old.st_mode)) {
      // A directory, FIFO, device or socket is no DOS file.
      return refuse(Failed("replace", path, S_ISDIR(old.st_mode) ? EISDIR : EPERM));
    }
  } else if (errno != ENOENT) {
    return refuse(Failed("replace", path, errno));
  }
  if (const int error = posix_files::MakeNewFile(r, take_after, OldFile{-1, path.c_str()})) return refuse(error);
  rewrite.new_file = static_cast<FileHandle>(r.fd);
  return 0;
}

int FinishReplacement(Rewrite& rewrite) {
  const int error = posix_files::PutInPlace(rewrite.record->replacement);
  rewrite.new_file = kNoFile;
  posix_files::EndRewrite(rewrite);
  return error;
}

}  // namespace host
