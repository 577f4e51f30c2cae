// Writing a screen file's changed fields in place, when every field keeps
// its length: the inode, hard links, access list and attributes stay, and
// only the pages that hold a field are written. Every signal that would
// end the program and can be held waits from StartInPlace to the end of
// the pass, so that a field is never left half-written by one.
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/codes.h"
#include "platform/files.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/posix_paths.h"
#include "platform/posix/posix_rewrite.h"

using host::FieldPlace;
using host::RewriteRecord;

namespace {

// Fields written in place go through a shared mapping of the file, a
// window at a time: a write call costs microseconds, far more than a
// field, and a mapping changes the pages in the system's cache just as a
// write call does, touching only the pages that hold a field. The windows
// start at multiples of their size, so that each holds whole page-cache
// folios (at most 2 MiB): ext4 prepares a whole folio for the first write
// to any page of it, and a folio cut by the window's edge would be
// prepared again for every page, at 10 microseconds a page. A field across
// two windows goes through a mapping of its own pages (WriteFieldAcrossPages).
// The window's size bounds the memory a large file needs.
constexpr uint64_t kFieldWindow = uint64_t{2} << 20;
// Where the file cannot be mapped, fields closer together than kFieldGap
// are read back with the bytes between them, changed in memory and written
// back in one call (at most kFieldStretch bytes at a time); a field far
// from others gets a call of its own.
constexpr uint64_t kFieldGap = 16384;
constexpr uint64_t kFieldStretch = uint64_t{1} << 20;

// A page of the mapping that cannot be written (the file cut short by
// another program meanwhile, a disk that is full for a file system that
// must allocate even to overwrite) raises SIGBUS; the write then fails as
// a write call would. A signal handler can find the record being patched
// only here.
RewriteRecord* Faulting = nullptr;
void OnFieldFault(int) { siglongjmp(Faulting->fault, 1); }

void CloseWindow(RewriteRecord& r) {
  if (r.window != nullptr) munmap(r.window, r.window_size);
  r.window = nullptr;
  r.window_size = 0;
}

// A tmpfs (unlike ext4, which prepares a whole folio at a time) takes a
// fault for every page first written through a mapping. Where a window's
// fields are dense enough that every page between the first and the last
// is written anyway, those pages are made writable in one call instead;
// pages no field touches are never made dirty.
constexpr long kTmpfsMagic = 0x01021994;

bool FaultsEveryPage(int fd) {
  struct statfs system;
  return fstatfs(fd, &system) == 0 && system.f_type == kTmpfsMagic;
}

void PrefaultFields(const RewriteRecord& r, uint64_t start, uint64_t end, const FieldPlace* places, uint32_t first,
                    uint32_t count) {
#ifdef MADV_POPULATE_WRITE
  static const uint64_t kPage = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  uint32_t last = first;
  while (last + 1 < count && places[last + 1].Offset() < end) ++last;
  const uint64_t from = places[first].Offset() / kPage * kPage;
  uint64_t to = (places[last].Offset() / kPage + 1) * kPage;
  if (to > end) to = end;
  if (uint64_t{last - first + 1} * kPage < to - from) return;
  // A failure (an older system, a full disk) leaves the faults to the writes.
  madvise(r.window + (from - start), static_cast<size_t>(to - from), MADV_POPULATE_WRITE);
#else
  (void)r, (void)start, (void)end, (void)places, (void)first, (void)count;
#endif
}

// A field's text: a date or a time is 8 bytes, which a fixed copy writes
// in one store instead of a call of the library's copy for every field.
void CopyText(uint8_t* to, const uint8_t* text, uint16_t length) {
  if (length == 8) {
    std::memcpy(to, text, 8);
  } else {
    std::memcpy(to, text, length);
  }
}

// A field across a window's edge lies across two pages. A write call
// copies one page at a time and stops between them for a kill -9, which
// would leave the field half new; a store through a mapping of both pages
// is one instruction. Both pages are made writable first: on some
// processors (ARM64) a store that faults on its second page may have
// written its first part. False where the pages cannot be mapped.
bool WriteFieldAcrossPages(RewriteRecord& r, int fd, uint64_t at, const uint8_t* text, uint16_t length) {
  static const uint64_t kPage = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  const uint64_t from = at / kPage * kPage;
  const size_t size = static_cast<size_t>(at + length - from);
  void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(from));
  if (mapped == MAP_FAILED) return false;
  r.window = static_cast<uint8_t*>(mapped);
  r.window_size = size;
#ifdef MADV_POPULATE_WRITE
  madvise(mapped, size, MADV_POPULATE_WRITE);  // a failure leaves it to the store's faults
#endif
  CopyText(r.window + (at - from), text, length);
  CloseWindow(r);
  return true;
}

// Writes the fields from r.first_unwritten on through windows of the
// file; where a window cannot be mapped (-1), r.first_unwritten is the
// first field not written.
int WriteFieldsMapped(RewriteRecord& r, host::FileHandle fd, uint64_t file_size, const FieldPlace* places,
                      uint32_t count, const uint8_t* const texts[2], const uint16_t lengths[2]) {
  const bool prefault = FaultsEveryPage(fd);
  uint32_t& first = r.first_unwritten;
  while (first < count) {
    const unsigned kind = places[first].Text();
    const uint64_t at = places[first].Offset();
    const uint64_t start = at - at % kFieldWindow;
    const uint64_t end = file_size - start > kFieldWindow ? start + kFieldWindow : file_size;
    if (at + lengths[kind] > end) {
      if (!WriteFieldAcrossPages(r, fd, at, texts[kind], lengths[kind])) return -1;
      ++first;
      continue;
    }
    void* mapped = mmap(nullptr, static_cast<size_t>(end - start), PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                        static_cast<off_t>(start));
    if (mapped == MAP_FAILED) return -1;
    r.window = static_cast<uint8_t*>(mapped);
    r.window_size = static_cast<size_t>(end - start);
    if (prefault) PrefaultFields(r, start, end, places, first, count);
    for (; first < count; ++first) {
      const unsigned next_kind = places[first].Text();
      const uint64_t place = places[first].Offset();
      if (place < start || place + lengths[next_kind] > end) break;
      CopyText(r.window + (place - start), texts[next_kind], lengths[next_kind]);
    }
    CloseWindow(r);
  }
  return 0;
}

// The file was cut short by another program since it was read: the
// fields that are left are not written past its end.
int CutShort(int fd) {
  NoteHandleFailure("write", fd, 0, "the file was cut short while it was being stamped");
  return kWriteError;
}

int ReadStretch(int fd, uint64_t offset, uint8_t* buffer, size_t count) {
  while (count > 0) {
    const ssize_t n = pread(fd, buffer, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      NoteHandleFailure("read", fd, errno);
      return kWriteError;
    }
    if (n == 0) return CutShort(fd);
    buffer += n;
    offset += static_cast<uint64_t>(n);
    count -= static_cast<size_t>(n);
  }
  return 0;
}

// Writes the `count` fields from places[0] on, which lie in one stretch.
int WriteFieldStretch(RewriteRecord& r, host::FileHandle handle, const FieldPlace* places, uint32_t count,
                      const uint8_t* const texts[2], const uint16_t lengths[2]) {
  if (count == 1) {
    const unsigned kind = places[0].Text();
    return host::WriteAt(handle, places[0].Offset(), texts[kind], lengths[kind]);
  }
  std::vector<uint8_t>& stretch = r.stretch;
  const uint64_t start = places[0].Offset();
  const FieldPlace last = places[count - 1];
  const uint64_t end = last.Offset() + lengths[last.Text()];
  stretch.resize(static_cast<size_t>(end - start));
  const int error = ReadStretch(handle, start, stretch.data(), stretch.size());
  if (error != 0) return error;
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned kind = places[i].Text();
    std::memcpy(stretch.data() + (places[i].Offset() - start), texts[kind], lengths[kind]);
  }
  return host::WriteAt(handle, start, stretch.data(), static_cast<uint32_t>(stretch.size()));
}

// The fields by calls, close ones in one stretch.
int WriteFieldStretches(RewriteRecord& r, host::FileHandle handle, const FieldPlace* places, uint32_t count,
                        const uint8_t* const texts[2], const uint16_t lengths[2]) {
  uint32_t first = 0;
  while (first < count) {
    const uint64_t start = places[first].Offset();
    uint32_t next = first + 1;
    for (; next < count; ++next) {
      const FieldPlace previous = places[next - 1];
      const uint64_t at = places[next].Offset();
      const uint64_t end = at + lengths[places[next].Text()];
      if (at < previous.Offset() + lengths[previous.Text()] || at - previous.Offset() > kFieldGap ||
          end - start > kFieldStretch) {
        break;
      }
    }
    const int error = WriteFieldStretch(r, handle, places + first, next - first, texts, lengths);
    if (error != 0) return error;
    first = next;
  }
  return 0;
}

// The places of many fields (a screen of more than a few million that
// change, at irregular distances) are kept in a file of memory
// (memfd_create): its pages count against the system's memory, not the
// program's resident set, and are freed with the rewrite. A system
// without it, or one out of memory, refuses the spill, and the check
// then reads the rest of the file again instead.
int SpillPlaces(host::Rewrite& rewrite, const uint8_t* bytes, uint32_t count) {
  RewriteRecord& r = *rewrite.record;
  if (r.spill_fd < 0) r.spill_fd = memfd_create("quillo-field-places", MFD_CLOEXEC);
  if (r.spill_fd < 0) return kWriteError;
  return posix_files::WriteWhole(r.spill_fd, bytes, count) ? 0 : kWriteError;
}

int ReadSpilledPlaces(host::Rewrite& rewrite, uint8_t* buffer, uint32_t count, uint32_t& got) {
  RewriteRecord& r = *rewrite.record;
  got = 0;
  if (r.spill_fd < 0) return kReadError;
  ssize_t n;
  do {
    n = pread(r.spill_fd, buffer, count, static_cast<off_t>(r.spill_read));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return kReadError;
  r.spill_read += static_cast<uint64_t>(n);
  got = static_cast<uint32_t>(n);
  return 0;
}

}  // namespace

namespace host {

RewriteRecord::~RewriteRecord() {
  if (spill_fd >= 0) close(spill_fd);
}

}  // namespace host

namespace posix_files {

void OfferSpill(host::Rewrite& rewrite) {
  rewrite.spill = SpillPlaces;
  rewrite.read_spill = ReadSpilledPlaces;
}

void StopPatching(RewriteRecord& record) {
  if (record.patching) sigprocmask(SIG_SETMASK, &record.before_patch, nullptr);
  record.patching = false;
}

}  // namespace posix_files

namespace host {

int StartInPlace(Rewrite& rewrite) {
  RewriteRecord& r = *rewrite.record;
  if (!r.patching) posix_files::HoldEndingSignals(r.before_patch);
  r.patching = true;
  return 0;
}

int WriteFieldsAt(Rewrite& rewrite, const FieldPlace* places, uint32_t count, const uint8_t* const texts[2],
                  const uint16_t lengths[2]) {
  NoteFileOperation();
  if (count == 0) return 0;
  RewriteRecord& r = *rewrite.record;
  const FileHandle handle = rewrite.old_file;
  // In place never grows the file; the places rise, so the last ends last.
  struct stat file;
  const FieldPlace last = places[count - 1];
  const uint64_t end = last.Offset() + lengths[last.Text()];
  if (fstat(handle, &file) != 0) {
    NoteHandleFailure("write", handle, errno);
    return kWriteError;
  }
  if (end > static_cast<uint64_t>(file.st_size)) return CutShort(handle);
  struct sigaction on_fault = {};
  on_fault.sa_handler = OnFieldFault;
  sigemptyset(&on_fault.sa_mask);
  struct sigaction before = {};
  Faulting = &r;
  sigaction(SIGBUS, &on_fault, &before);
  r.first_unwritten = 0;
  int error = -1;
  if (sigsetjmp(r.fault, 1) == 0) {
    error = WriteFieldsMapped(r, handle, static_cast<uint64_t>(file.st_size), places, count, texts, lengths);
  }
  CloseWindow(r);
  sigaction(SIGBUS, &before, nullptr);
  Faulting = nullptr;
  if (error != -1) return error;
  // A window that could not be mapped, or a page that could not be
  // written (a copy-on-write disk that is full, the file cut short by
  // another program): the rest, from the field that failed on, goes by
  // calls, which tell why. (A kill -9 can stop a call between two pages,
  // so there a field across a page's edge can be left half new.)
  if (fstat(handle, &file) != 0) {
    NoteHandleFailure("write", handle, errno);
    return kWriteError;
  }
  if (end > static_cast<uint64_t>(file.st_size)) return CutShort(handle);
  const uint32_t first = r.first_unwritten;
  return WriteFieldStretches(r, handle, places + first, count - first, texts, lengths);
}

int FinishInPlace(Rewrite& rewrite) {
  const int error = Close(rewrite.old_file);
  rewrite.old_file = kNoFile;
  posix_files::EndRewrite(rewrite);
  return error;
}

}  // namespace host
