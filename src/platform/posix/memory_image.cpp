// Placeholder bodies until the memory image is built.
#include "platform/posix/memory_image.h"

#include "platform/memory.h"

void StartMemoryImage() {}
void FinishMemoryImage() {}

namespace host {
uint8_t PeekByte(uint16_t, uint16_t) { return 0; }
uint16_t PeekWord(uint16_t, uint16_t) { return 0; }
void PokeByte(uint16_t, uint16_t, uint8_t) {}
void PokeWord(uint16_t, uint16_t, uint16_t) {}
uint16_t OwnPsp() { return 0; }
void ListOfLists(uint16_t& segment, uint16_t& offset) {
  segment = 0;
  offset = 0;
}
}  // namespace host
