/* Holds a file the way another program on Windows may: open for reading
   and writing, others allowed only to read (HOLD FILE), or open for
   reading with its whole length locked (HOLD FILE LOCK). Writes the file
   HELD once it holds it and lets go when the file RELEASE appears. */
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const int lock = argc > 2;
  const DWORD access = lock ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD share = lock ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : FILE_SHARE_READ;
  HANDLE file = CreateFileW(argv[1], access, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return 1;
  if (lock && !LockFile(file, 0, 0, MAXDWORD, MAXDWORD)) return 1;
  CloseHandle(CreateFileW(L"HELD", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
  while (GetFileAttributesW(L"RELEASE") == INVALID_FILE_ATTRIBUTES) Sleep(20);
  CloseHandle(file);
  return 0;
}
