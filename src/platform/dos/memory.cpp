// The DOS host's conventional memory: real memory, reached through FS.
#include "platform/memory.h"

#include "platform/dos/dos_calls.h"

namespace host {

uint8_t PeekByte(uint16_t segment, uint16_t offset) { return dos::FarByte(segment, offset); }
uint16_t PeekWord(uint16_t segment, uint16_t offset) { return dos::FarWord(segment, offset); }
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) { dos::SetFarByte(segment, offset, value); }
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) { dos::SetFarWord(segment, offset, value); }

// Offsets are cast back to 16 bits, so a range that passes FFFFh wraps to the start of the same
// segment. A count of 0 moves nothing.
void MoveBytes(uint16_t segment, uint16_t from, uint16_t to, uint16_t count) {
  // The copy direction keeps overlapping bytes intact: moving down, each source byte is read
  // before a write reaches it.
  if (to < from) {
    for (uint16_t i = 0; i < count; ++i) {
      dos::SetFarByte(segment, static_cast<uint16_t>(to + i), dos::FarByte(segment, static_cast<uint16_t>(from + i)));
    }
  } else {
    // Moving up must start at the end: from 0 to 1 with count 3 copies 2 to 3, 1 to 2, then 0 to
    // 1. The index stays one above the byte's, so the unsigned counter can stop at 0.
    for (uint16_t i = count; i > 0; --i) {
      dos::SetFarByte(segment, static_cast<uint16_t>(to + i - 1),
                      dos::FarByte(segment, static_cast<uint16_t>(from + i - 1)));
    }
  }
}

void FillBytes(uint16_t segment, uint16_t offset, uint16_t count, uint8_t value) {
  for (uint16_t i = 0; i < count; ++i) dos::SetFarByte(segment, static_cast<uint16_t>(offset + i), value);
}

uint16_t OwnPsp() { return dos::Dos(0x6200).bx; }

void ListOfLists(uint16_t& segment, uint16_t& offset) {
  // Takes ES from a general register, filled before the pop restores the old ES.
  uint16_t es_value;
  uint16_t bx_value;
  // ES comes back changed; the compiler's code relies on ES = DS.
  asm volatile("pushw %%es\n\tmovb $0x52, %%ah\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
               : "=r"(es_value), "=b"(bx_value)
               :
               : "ax", "memory", "cc");
  segment = es_value;
  offset = bx_value;
}

}  // namespace host
