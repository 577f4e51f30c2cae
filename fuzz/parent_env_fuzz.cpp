// The environment editor on memory images of any bytes: a chain of memory
// control blocks and PSPs laid out from the fuzz input. Finding the shell's
// block never loops or ends the program, and an edit touches nothing
// outside the block it was given.
#include <cstdlib>

#include "commands/parent_env.h"
#include "fuzz_support.h"
#include "platform/memory.h"
#include "platform/posix/memory_image.h"

namespace {

uint16_t TakeWord(const uint8_t*& data, size_t& size) {
  const uint8_t low = TakeByte(data, size);
  return static_cast<uint16_t>(low | TakeByte(data, size) << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint16_t base = static_cast<uint16_t>(0x0100 + TakeByte(data, size) % 0x40);
  const uint16_t own_psp = static_cast<uint16_t>(base + TakeByte(data, size));
  const uint8_t how = TakeByte(data, size);
  const ShortString name = TakeText(data, size, TakeByte(data, size) % 24);
  const ShortString value = TakeText(data, size, TakeByte(data, size));
  const uint16_t loose_segment = TakeWord(data, size);
  const uint16_t loose_size = TakeWord(data, size);

  // The rest of the input is memory from the first block on: MCB headers,
  // PSPs and environment strings wherever the bytes put them.
  ClearMemoryImage(own_psp, base);
  for (size_t i = 0; i < size && i < 0x4000; ++i)
    host::PokeByte(static_cast<uint16_t>(base + i / 16), static_cast<uint16_t>(i % 16), data[i]);

  EnvBlock block{0, 0};
  bool ended = false;
  switch (how % 4) {
    case 0: ended = EndsProgram([&] { ParentEnvironment(block); }); break;
    case 1: ended = EndsProgram([&] { MasterEnvironment(block); }); break;
    case 2: ended = EndsProgram([&] { ProgramEnvironment(own_psp, block); }); break;
    default: block = EnvBlock{loose_segment, loose_size}; break;
  }
  if (ended) std::abort();

  StartAccessTrace();
  bool ok = false;
  if (EndsProgram([&] { ok = SetEnvVar(block, name, value); })) std::abort();
  const MemoryAccessTrace trace = AccessTrace();
  if (trace.touched) {
    const uint32_t start = static_cast<uint32_t>(block.Segment) * 16;
    if (trace.lowest < start || trace.highest >= start + block.Size) std::abort();
  }
  if (ok && block.Segment != 0 && EnvUsedLength(block) >= block.Size) std::abort();
  return 0;
}
