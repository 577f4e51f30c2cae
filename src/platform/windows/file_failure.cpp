// The last failing file operation, kept so that the run-time error line
// (which only knows a DOS error code) can be followed by a line for people:
// which file, what the system said, and how to move Location.
#include <map>
#include <string>
#include <vector>

#include "platform/windows/windows_internal.h"

namespace {

struct FileFailure {
  std::string verb;
  std::string path;
  DWORD error = 0;  // 0 when the last operation did not fail
};

FileFailure last_failure;
std::map<int16_t, std::string> open_files;
// Lines for people about files the run changed, written below the
// finished screen.
std::vector<std::string> file_notes;

constexpr char kLocationHint[] = " (set QUILLO_HOME to a directory you can write)";

}  // namespace

void NoteFileOperation() { last_failure = FileFailure{}; }

void NoteFileFailure(const std::string& verb, const std::string& path, DWORD error) {
  last_failure = FileFailure{verb, path, error == 0 ? ERROR_ACCESS_DENIED : error};
}

void NoteHandleFailure(const char* verb, int16_t handle, DWORD error) {
  const auto file = open_files.find(handle);
  NoteFileFailure(verb, file != open_files.end() ? file->second : std::string(), error);
}

void NoteFileOpened(int16_t handle, const std::string& path) { open_files[handle] = path; }
void NoteFileClosed(int16_t handle) { open_files.erase(handle); }

void ReportFileFailure() {
  if (last_failure.error == 0) return;
  std::string line = "quillo: cannot " + last_failure.verb;
  if (!last_failure.path.empty()) line += " " + last_failure.path;
  line += ": " + SystemMessage(last_failure.error);
  if (ConcernsLocation(last_failure.path)) line += kLocationHint;
  WriteErrorLine(line);
}

void NoteSplitLinks(const std::string& path) {
  file_notes.push_back("quillo: " + path + " was split from its other hard links, which keep the old text");
}

void ReportFileNotes() {
  for (const std::string& line : file_notes) WriteErrorLine(line);
  file_notes.clear();
}
