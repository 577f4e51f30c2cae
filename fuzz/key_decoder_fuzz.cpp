// The key and mouse decoder on any bytes: every call uses at least one byte
// and never more than it was given, and asks for more only while more may
// come.
#include <cstdlib>

#include "platform/common/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint16_t kCodePages[] = {437, 866};
  for (uint16_t code_page : kCodePages) {
    for (int more_may_come = 0; more_may_come < 2; ++more_may_come) {
      size_t at = 0;
      while (at < size) {
        const DecodedInput d = DecodeInput(data + at, size - at, more_may_come != 0, code_page);
        if (d.status == DecodeStatus::kIncomplete) {
          if (!more_may_come || d.length != 0) std::abort();
          break;
        }
        if (d.length == 0 || d.length > size - at) std::abort();
        at += d.length;
      }
    }
  }
  return 0;
}
