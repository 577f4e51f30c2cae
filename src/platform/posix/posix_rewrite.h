// One rewrite's state on the POSIX host, in the record that the core's
// host::Rewrite owns from BeginRewrite (or CreateReplacement) to its
// Finish call: the new file beside the old one (files_rewrite.cpp) and
// the pass that writes fields in place (files_in_place.cpp).
#pragma once

#include <setjmp.h>
#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/posix/posix_paths.h"

namespace posix_files {

// The new file that takes an old file's place, made in the old file's
// directory and renamed there.
struct Replacement {
  std::string directory;  // with its trailing '/', "" for the working directory
  std::string entry;      // the name inside it
  int directory_fd = -1;
  int fd = -1;
  bool unnamed = false;
  bool splits_links = false;  // the old file has other hard links
  std::string temporary;  // the new file's name once it has one
  // Stamping on a file system that writes the new file out when it is
  // renamed over the old one: how much is written, and how much of that
  // the disk was already told to write.
  bool write_early = false;
  uint64_t written = 0;
  uint64_t started = 0;
};

}  // namespace posix_files

namespace host {

struct RewriteRecord {
  posix_files::Replacement replacement;
  // In place: the signals that end the program are held from StartInPlace
  // on, and `before_patch` is the mask to put back.
  bool patching = false;
  sigset_t before_patch;
  // The window of the file mapped for the fields, and where a fault in it
  // jumps back to, with the first field not yet written (kept here, not on
  // the stack that the jump leaves behind).
  uint8_t* window = nullptr;
  size_t window_size = 0;
  sigjmp_buf fault;
  uint32_t first_unwritten = 0;
  // Where the fields go by calls: a stretch of the file read back.
  std::vector<uint8_t> stretch;
  // The places spilled by the in-place check, in a file of memory that
  // is written and read by calls (never mapped, so the program's resident
  // memory stays small), made at the first spill; and where reading them
  // back stands.
  int spill_fd = -1;
  uint64_t spill_read = 0;
  ~RewriteRecord();
};

}  // namespace host

namespace posix_files {

// The directory of one rewrite (files_replacement.cpp). Opens the
// directory of `path` (a host path, its last part no link) for the whole
// rewrite, with r.entry the name in it; 0, or the DOS error (noted).
int OpenDirectoryOf(const std::string& path, Replacement& r);
// Opens r.entry in that directory, never through a link: -1 with errno.
int OpenEntry(const Replacement& r, int flags);
// True when r.entry in that directory is the file open as `fd`.
bool EntryNames(const Replacement& r, int fd);
// Makes the new file in that directory; `old` is the file it will replace,
// null where there is none to take after. Its failures are noted under
// the name of the file being replaced.
int MakeNewFile(Replacement& r, const struct stat* old, const OldFile& from);
// Names an unnamed new file, closes it and renames it over r.entry.
int PutInPlace(Replacement& r);
// Throws the new file away and lets the directory go; errno stays that of
// the failure that led here.
void Discard(Replacement& r);

// Tests: the new text's long unchanged stretches are copied inside the
// system on every file system, not only where a server copies them.
extern bool copy_in_system_everywhere;

// Lets the in-place check of `rewrite` spill the places it keeps
// (files_in_place.cpp).
void OfferSpill(host::Rewrite& rewrite);

// The rewrite is over, done or not: its record goes.
void EndRewrite(host::Rewrite& rewrite);
// The in-place writes are over, or failed: the signals held for them are
// let go.
void StopPatching(host::RewriteRecord& record);

}  // namespace posix_files
