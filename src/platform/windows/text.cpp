// UTF-8 and UTF-16, and the system's words for an error.
#include "platform/windows/windows_internal.h"

// Text crosses between the program's UTF-8 and Win32's UTF-16 here, and the error texts and
// environment values fetched below pass through the same conversion. Both converters call the API
// twice, first to measure, then to fill.
std::wstring Wide(const std::string& utf8) {
  // The API fails on a length of zero, so empty text returns early.
  if (utf8.empty()) return std::wstring();
  // The explicit length means no terminator is counted, so n is exactly the string's size.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

bool ReaderGone(DWORD error) {
  return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
}

std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  // The system allocates the buffer, freed below with LocalFree; inserts such as %1 stay as they
  // are, since no arguments are passed.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
  if (text != nullptr) LocalFree(text);
  // The system's message ends in a full stop and a line end: the line
  // for people goes on after it.
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L'.' ||
                            words.back() == L' ')) {
    words.pop_back();
  }
  if (words.empty()) return "error " + std::to_string(error);
  // Error 5 in English: "Access is denied (error 5)".
  return Utf8(words) + " (error " + std::to_string(error) + ")";
}

bool EnvValue(const char* name, std::string& value) {
  const std::wstring wide_name = Wide(name);
  const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (n == 0) return false;
  // n counts the terminating null, got does not: "abc" gives 4, then 3.
  std::wstring text(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(wide_name.c_str(), text.data(), n);
  // An empty variable gives got = 0 and reads as unset; got >= n means the value grew between the
  // calls.
  if (got == 0 || got >= n) return false;
  text.resize(got);
  value = Utf8(text);
  return true;
}
