/* The alternate data stream "note" of a file, as Windows programs keep
   them (Zone.Identifier is one): STREAM_FILE PUT FILE TEXT gives FILE the
   stream with TEXT, STREAM_FILE GET FILE writes what it holds. Exit code
   0 when done, 1 on a failure, 3 when the file system keeps no streams
   (the stream does not show among the file's streams). */
#include <stdio.h>
#include <string.h>
#include <windows.h>

static int Listed(const wchar_t* file) {
  WIN32_FIND_STREAM_DATA stream;
  HANDLE search = FindFirstStreamW(file, FindStreamInfoStandard, &stream, 0);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int found = 0;
  do {
    if (wcscmp(stream.cStreamName, L":note:$DATA") == 0) found = 1;
  } while (!found && FindNextStreamW(search, &stream));
  FindClose(search);
  return found;
}

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 1;
  wchar_t name[MAX_PATH];
  if (_snwprintf(name, MAX_PATH, L"%ls:note", argv[2]) < 0) return 1;
  if (wcscmp(argv[1], L"PUT") == 0 && argc > 3) {
    HANDLE out = CreateFileW(name, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (out == INVALID_HANDLE_VALUE) return 3;
    char text[256];
    const int n = WideCharToMultiByte(CP_UTF8, 0, argv[3], -1, text, sizeof text, NULL, NULL);
    DWORD written = 0;
    const BOOL ok = n > 0 && WriteFile(out, text, (DWORD)(n - 1), &written, NULL);
    CloseHandle(out);
    if (!ok) return 1;
    return Listed(argv[2]) ? 0 : 3;
  }
  if (!Listed(argv[2])) return 1;
  HANDLE in = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (in == INVALID_HANDLE_VALUE) return 1;
  char text[256];
  DWORD got = 0;
  const BOOL ok = ReadFile(in, text, sizeof text, &got, NULL);
  CloseHandle(in);
  if (!ok) return 1;
  fwrite(text, 1, got, stdout);
  return 0;
}
