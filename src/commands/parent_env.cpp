// The parent environment editor. DOS gives a program only a copy of its
// parent's environment, so the shell's own block is found through the
// memory control block chain and the PSPs, and edited where it lies.
#include "commands/parent_env.h"

#include "platform/memory.h"
#include "text/text_helpers.h"

namespace {

// The largest block whose every byte a 16-bit offset reaches.
constexpr uint16_t kLargestParagraphs = 0x0FFF;
constexpr uint32_t kTopSegment = 0xFFFF;

// The capacity in bytes of the block behind the MCB at `mcb`. A block of
// 64 KB or more is taken as the part that offsets from its start reach.
uint16_t BlockBytes(uint16_t mcb) {
  uint16_t paragraphs = host::PeekWord(mcb, kMcbSize);
  if (paragraphs > kLargestParagraphs) paragraphs = kLargestParagraphs;
  return static_cast<uint16_t>(paragraphs * 16);
}

// A byte of the environment text; nothing past the block is read.
uint8_t EnvByte(const EnvBlock& block, uint32_t index) {
  return index < block.Size ? host::PeekByte(block.Segment, static_cast<uint16_t>(index)) : 0;
}

}  // namespace

bool IsOwnedBlock(uint16_t mcb, uint16_t owner) {
  return host::PeekByte(mcb, 0) == kMidBlock && host::PeekWord(mcb, kMcbOwner) == owner;
}

uint16_t FindCommandShell() {
  uint16_t list_segment = 0;
  uint16_t list_offset = 0;
  host::ListOfLists(list_segment, list_offset);
  uint32_t mcb = host::PeekWord(list_segment, static_cast<uint16_t>(list_offset - 2));
  // The first block is examined without looking at its type; the "Z" block
  // never is. The chain only runs upward through memory, so a block that
  // would lead past the top of the address space means a damaged chain:
  // the walk ends there, after at most 65,535 steps.
  for (;;) {
    const auto segment = static_cast<uint16_t>(mcb);
    const uint16_t owner = host::PeekWord(segment, kMcbOwner);
    // A command interpreter is its own parent, and this is the block that
    // holds its PSP rather than its environment.
    if (host::PeekWord(owner, kPspParent) == owner && mcb + 1 == owner) return owner;
    const uint32_t next = mcb + host::PeekWord(segment, kMcbSize) + 1;
    if (next > kTopSegment) return 0;
    mcb = next;
    if (host::PeekByte(static_cast<uint16_t>(mcb), 0) == kLastBlock) return 0;
  }
}

void ProgramEnvironment(uint16_t psp, EnvBlock& block) {
  block = EnvBlock{0, 0};
  if (psp == 0 || !IsOwnedBlock(static_cast<uint16_t>(psp - 1), psp)) return;
  uint16_t environment = host::PeekWord(psp, kPspEnvironment);
  uint16_t mcb = 0;
  if (environment == 0) {
    // No environment named: the block right after the PSP's own, when the
    // same program owns it.
    mcb = static_cast<uint16_t>(psp + host::PeekWord(static_cast<uint16_t>(psp - 1), kMcbSize));
    if (!IsOwnedBlock(mcb, psp)) return;
    environment = static_cast<uint16_t>(mcb + 1);
  } else {
    mcb = static_cast<uint16_t>(environment - 1);
  }
  block = EnvBlock{environment, BlockBytes(mcb)};
}

void MasterEnvironment(EnvBlock& block) { ProgramEnvironment(FindCommandShell(), block); }

void ParentEnvironment(EnvBlock& block) {
  block = EnvBlock{0, 0};
  const uint16_t parent = host::PeekWord(host::OwnPsp(), kPspParent);
  const uint16_t environment = host::PeekWord(parent, kPspEnvironment);
  if (environment == 0) {
    MasterEnvironment(block);
    return;
  }
  // Only a block that the parent owns is the parent's environment.
  const auto mcb = static_cast<uint16_t>(environment - 1);
  if (IsOwnedBlock(mcb, parent)) block = EnvBlock{environment, BlockBytes(mcb)};
}

void SkipEnvString(const EnvBlock& block, uint16_t& index) {
  if (block.Segment == 0) return;
  while (index < block.Size && EnvByte(block, index) != 0) ++index;
}

uint16_t EnvUsedLength(const EnvBlock& block) {
  if (block.Segment == 0) return 0;
  uint16_t index = 0;
  while (index < block.Size && EnvByte(block, index) != 0) {
    SkipEnvString(block, index);
    if (index < block.Size) ++index;
  }
  return index;
}

int32_t FindEnvVar(const EnvBlock& block, ShortString& name) {
  name = UpCaseText(name);
  if (name.Last() != '=') name += '=';
  if (block.Segment == 0) return -1;
  uint16_t index = 0;
  while (index < block.Size && EnvByte(block, index) != 0) {
    const uint16_t start = index;
    int matched = 0;
    // The environment side is compared exactly: a name stored in lower
    // case is never found. A match never runs across the zero byte that
    // ends a string.
    while (matched < name.Length() && index < block.Size && EnvByte(block, index) != 0 &&
           EnvByte(block, index) == name[matched]) {
      ++index;
      ++matched;
    }
    if (matched == name.Length()) return start;
    SkipEnvString(block, index);
    if (index < block.Size) ++index;
  }
  return -1;
}

bool SetEnvVar(EnvBlock block, const ShortString& original_name, const ShortString& value) {
  ShortString name = original_name;
  if (block.Segment == 0 || name.Empty()) return false;
  const int32_t position = FindEnvVar(block, name);
  // A 255-character name has no room left for its "=".
  if (name.Last() != '=') return false;
  uint32_t used = EnvUsedLength(block);
  // A list that does not end inside its block is not touched.
  if (used >= block.Size) return false;
  const uint32_t new_length = static_cast<uint32_t>(name.Length() + value.Length());
  uint32_t end = 0;
  uint32_t old_length = 0;
  uint32_t extra = 1;
  if (position != -1) {
    auto terminator = static_cast<uint16_t>(position + name.Length());
    SkipEnvString(block, terminator);
    end = terminator;
    old_length = end - static_cast<uint32_t>(position);
    extra = 0;
  }
  // After the change at least two zero bytes must remain in the block: the
  // new string's terminator and the list's. Counted in 32 bits so that a
  // large block cannot wrap the sum round.
  if (!value.Empty() && used + new_length + extra >= block.Size + old_length) return false;
  const uint16_t segment = block.Segment;
  if (old_length != 0) {
    // The later strings close the gap; a replaced variable goes to the end.
    host::MoveBytes(segment, static_cast<uint16_t>(end + 1), static_cast<uint16_t>(position),
                    static_cast<uint16_t>(used - end - 1));
    used -= old_length + 1;
  }
  if (!value.Empty()) {
    for (int i = 0; i < name.Length(); ++i) host::PokeByte(segment, static_cast<uint16_t>(used++), name[i]);
    for (int i = 0; i < value.Length(); ++i) host::PokeByte(segment, static_cast<uint16_t>(used++), value[i]);
  }
  // The new terminator, the list's terminator, and whatever lay beyond.
  host::FillBytes(segment, static_cast<uint16_t>(used), static_cast<uint16_t>(block.Size - used), 0);
  return true;
}
