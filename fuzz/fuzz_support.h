// What the fuzz targets share: texts from fuzz bytes, and running a piece of
// the program that may end it (in-process, host::Exit throws ExitRequest).
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <string>

#include "platform/posix/posix_host.h"
#include "text/short_string.h"

// Takes up to `most` bytes off the front of the input as a text.
inline ShortString TakeText(const uint8_t*& data, size_t& size, size_t most) {
  const size_t count = size < most ? size : most;
  ShortString text = ShortString::FromBytes(data, static_cast<int>(count));
  data += count;
  size -= count;
  return text;
}

inline uint8_t TakeByte(const uint8_t*& data, size_t& size) {
  if (size == 0) return 0;
  --size;
  return *data++;
}

// Runs `body`; true when it ended the program (its code in `code`).
template <typename Body>
bool EndsProgram(Body body, int32_t* code = nullptr) {
  try {
    body();
  } catch (const ExitRequest& request) {
    if (code != nullptr) *code = request.code;
    return true;
  }
  return false;
}

// A fresh directory under $TMPDIR (scripts/fuzz gives each target a
// scratch one it removes afterwards) or /tmp for one fuzz process, made
// QUILLO_HOME, so that the configuration and the error log of the runs
// stay there.
inline std::string MakeFuzzDirectory() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quillo-fuzz-XXXXXX";
  const char* directory = mkdtemp(pattern.data());
  if (directory == nullptr) std::abort();
  setenv("QUILLO_HOME", directory, 1);
  return std::string(directory) + "/";
}
