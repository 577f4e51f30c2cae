// The image of conventional memory and the DOS layout in it. Only the
// shell's environment block comes from outside, through the host's reader.
#include "platform/common/memory_image.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/memory.h"

namespace {

// The shell's block: where it lies in the image and what the shell has.
struct ShellBlock {
  bool present = false;
  uint32_t address = 0;  // linear address of the block's first byte
  std::vector<uint8_t> original;
};

// kImageBytes of conventional memory once laid out, else null. The zeroed
// pages come from the system (calloc of this size maps them), so only the
// pages the editor touches are ever faulted in.
uint8_t* g_image = nullptr;
uint16_t g_own_psp = 0;
ShellBlock g_shell;
MemoryAccessTrace g_trace = {false, 0, 0};
// The image is laid out when the first access needs it, not at start-up.
ShellBlockReader g_pending_reader = nullptr;
bool g_image_pending = false;

void BuildImage(ShellBlockReader reader);

void EnsureImage() {
  if (!g_image_pending) return;
  g_image_pending = false;
  BuildImage(g_pending_reader);
}

uint32_t Linear(uint16_t segment, uint16_t offset) { return static_cast<uint32_t>(segment) * 16 + offset; }

void Note(uint32_t address) {
  if (!g_trace.touched) {
    g_trace = {true, address, address};
    return;
  }
  if (address < g_trace.lowest) g_trace.lowest = address;
  if (address > g_trace.highest) g_trace.highest = address;
}

uint8_t Read(uint32_t address) {
  EnsureImage();
  Note(address);
  return g_image != nullptr && address < kImageBytes ? g_image[address] : 0;
}

void Write(uint32_t address, uint8_t value) {
  EnsureImage();
  Note(address);
  if (g_image != nullptr && address < kImageBytes) g_image[address] = value;
}

void SetWord(uint32_t address, uint16_t value) {
  g_image[address] = static_cast<uint8_t>(value & 0xFF);
  g_image[address + 1] = static_cast<uint8_t>(value >> 8);
}

// Writes a memory control block and returns the segment of the next one.
uint16_t PutMcb(uint16_t mcb, uint8_t type, uint16_t owner, uint16_t paragraphs) {
  const uint32_t at = Linear(mcb, 0);
  g_image[at] = type;
  SetWord(at + 1, owner);
  SetWord(at + 3, paragraphs);
  return static_cast<uint16_t>(mcb + paragraphs + 1);
}

void PutPsp(uint16_t psp, uint16_t parent, uint16_t environment) {
  const uint32_t at = Linear(psp, 0);
  g_image[at] = 0xCD;  // INT 20h, as every PSP begins
  g_image[at + 1] = 0x20;
  SetWord(at + kPspParent, parent);
  SetWord(at + kPspEnvironment, environment);
}

// An empty block is an environment of no bytes: nothing to copy (and no
// buffer to copy from).
void CopyIntoImage(uint32_t address, const std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) std::memcpy(g_image + address, bytes.data(), bytes.size());
}

void ResetImage(uint16_t own_psp, uint16_t first_mcb) {
  std::free(g_image);
  g_image = static_cast<uint8_t*>(std::calloc(kImageBytes, 1));
  if (g_image == nullptr) throw std::bad_alloc();
  g_own_psp = own_psp;
  g_shell = ShellBlock();
  SetWord(Linear(kListOfListsSegment, kListOfListsOffset) - 2, first_mcb);
}

void BuildImage(ShellBlockReader reader) {
  // The shell's PSP, its environment, the program's environment copy and
  // PSP, and the rest of conventional memory free, in that order.
  const uint16_t shell_psp = kFirstMcbSegment + 1;
  ResetImage(0, kFirstMcbSegment);
  std::vector<uint8_t> file;
  const bool present = reader != nullptr && reader(file) && file.size() <= kLargestEnvironment;

  uint16_t mcb = PutMcb(kFirstMcbSegment, kMidBlock, shell_psp, kPspParagraphs);
  uint16_t shell_env = 0;
  if (present) {
    const auto paragraphs = static_cast<uint16_t>((file.size() + 15) / 16);
    shell_env = static_cast<uint16_t>(mcb + 1);
    CopyIntoImage(Linear(shell_env, 0), file);
    g_shell.present = true;
    g_shell.address = Linear(shell_env, 0);
    g_shell.original.assign(g_image + g_shell.address, g_image + g_shell.address + paragraphs * 16);
    mcb = PutMcb(mcb, kMidBlock, shell_psp, paragraphs);
  }
  PutPsp(shell_psp, shell_psp, shell_env);  // a command interpreter is its own parent

  // The program's own copy of the environment, as DOS gives every program.
  const uint16_t copy_paragraphs = present && !g_shell.original.empty()
                                       ? static_cast<uint16_t>(g_shell.original.size() / 16)
                                       : 1;
  const uint16_t copy_env = static_cast<uint16_t>(mcb + 1);
  const uint16_t own_mcb = static_cast<uint16_t>(mcb + copy_paragraphs + 1);
  const uint16_t own_psp = static_cast<uint16_t>(own_mcb + 1);
  if (present) CopyIntoImage(Linear(copy_env, 0), file);
  mcb = PutMcb(mcb, kMidBlock, own_psp, copy_paragraphs);
  mcb = PutMcb(mcb, kMidBlock, own_psp, kPspParagraphs);
  PutPsp(own_psp, shell_psp, copy_env);
  g_own_psp = own_psp;
  PutMcb(mcb, kLastBlock, 0, static_cast<uint16_t>(kImageBytes / 16 - mcb - 1));
}

}  // namespace

void StartMemoryImageFrom(ShellBlockReader reader) {
  g_shell = ShellBlock();
  g_pending_reader = reader;
  g_image_pending = true;
}

void ClearMemoryImage(uint16_t own_psp, uint16_t first_mcb) {
  g_image_pending = false;
  ResetImage(own_psp, first_mcb);
}

bool ShellBlockChanged(std::vector<uint8_t>& block) {
  if (!g_shell.present) return false;
  const uint8_t* begin = g_image + g_shell.address;
  block.assign(begin, begin + g_shell.original.size());
  return block != g_shell.original;
}

void ShellBlockWritten() {
  if (!g_shell.present) return;
  const uint8_t* begin = g_image + g_shell.address;
  g_shell.original.assign(begin, begin + g_shell.original.size());
}

void StartAccessTrace() { g_trace = {false, 0, 0}; }
MemoryAccessTrace AccessTrace() { return g_trace; }

namespace host {

uint8_t PeekByte(uint16_t segment, uint16_t offset) { return Read(Linear(segment, offset)); }

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  const uint8_t low = PeekByte(segment, offset);
  return static_cast<uint16_t>(low | PeekByte(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) { Write(Linear(segment, offset), value); }

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  PokeByte(segment, offset, static_cast<uint8_t>(value & 0xFF));
  PokeByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

void MoveBytes(uint16_t segment, uint16_t from, uint16_t to, uint16_t count) {
  if (to <= from) {
    for (uint16_t i = 0; i < count; ++i)
      PokeByte(segment, static_cast<uint16_t>(to + i), PeekByte(segment, static_cast<uint16_t>(from + i)));
  } else {
    for (uint16_t i = count; i > 0; --i)
      PokeByte(segment, static_cast<uint16_t>(to + i - 1), PeekByte(segment, static_cast<uint16_t>(from + i - 1)));
  }
}

void FillBytes(uint16_t segment, uint16_t offset, uint16_t count, uint8_t value) {
  for (uint16_t i = 0; i < count; ++i) PokeByte(segment, static_cast<uint16_t>(offset + i), value);
}

uint16_t OwnPsp() {
  EnsureImage();
  return g_own_psp;
}

void ListOfLists(uint16_t& segment, uint16_t& offset) {
  segment = kListOfListsSegment;
  offset = kListOfListsOffset;
}

}  // namespace host
