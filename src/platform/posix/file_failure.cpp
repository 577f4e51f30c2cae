// The last failing file operation, kept so that the run-time error line
// (which only knows a DOS error code) can be followed by a line for people:
// which file, what the system said, and how to move Location.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/posix/posix_host.h"
#include "platform/posix/posix_internal.h"

namespace {

struct FileFailure {
  std::string verb;  // "create", "open", "write", ...
  std::string path;
  int error = 0;     // errno; 0 when the last operation did not fail
};

FileFailure last_failure;
// The names of open files, for a read, write or close that fails.
std::map<int, std::string> open_files;

constexpr char kLocationHint[] = " (set QUILLO_HOME to a directory you can write)";

}  // namespace

void NoteFileOperation() { last_failure = FileFailure{}; }

void NoteFileFailure(const std::string& verb, const std::string& path, int error) {
  last_failure = FileFailure{verb, path, error};
}

void NoteFileOpened(int fd, const std::string& path) { open_files[fd] = path; }

void NoteHandleFailure(const char* verb, int fd, int error) {
  const auto file = open_files.find(fd);
  NoteFileFailure(verb, file != open_files.end() ? file->second : std::string(), error);
}

void NoteFileClosed(int fd) { open_files.erase(fd); }

std::string FileFailureLine() {
  if (last_failure.error == 0) return std::string();
  std::string line = "quillo: cannot " + last_failure.verb;
  if (!last_failure.path.empty()) line += " " + last_failure.path;
  line += ": ";
  line += std::strerror(last_failure.error);
  if (ConcernsLocation(last_failure.path)) line += kLocationHint;
  return line;
}

void ReportFileFailure() {
  const std::string line = FileFailureLine();
  if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
}
