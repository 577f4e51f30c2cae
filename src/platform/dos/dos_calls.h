// The DOS host's way into the machine: software interrupts with their
// registers, and reads and writes of memory outside the data segment
// through FS. GCC never uses FS, so DS and ES stay equal for its code.
#pragma once

#include <cstdint>

namespace dos {

// The general registers an interrupt service takes and gives, and the
// carry flag, which DOS sets on failure (AX then holds the error code).
struct Regs {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t si = 0;
  uint16_t di = 0;
  bool carry = false;
};

template <uint8_t kNumber>
inline void Interrupt(Regs& r) {
  asm volatile("int %[n]"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di), "=@ccc"(r.carry)
               : [n] "i"(kNumber)
               : "memory");
}

// INT 21h with AX (function in AH) and DX, the most common form.
inline Regs Dos(uint16_t ax, uint16_t dx = 0, uint16_t cx = 0, uint16_t bx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  Interrupt<0x21>(r);
  return r;
}

// A near data pointer as the 16-bit offset DOS takes in DX, SI or DI.
inline uint16_t Offset(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

inline uint8_t FarByte(uint16_t segment, uint16_t offset) {
  uint8_t v;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(v) : "r"(segment), "r"(uint32_t{offset}) : "memory");
  return v;
}

inline uint16_t FarWord(uint16_t segment, uint16_t offset) {
  uint16_t v;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0" : "=r"(v) : "r"(segment), "r"(uint32_t{offset}) : "memory");
  return v;
}

// One instruction, so the timer interrupt never sees half a value.
inline uint32_t FarDword(uint16_t segment, uint16_t offset) {
  uint32_t v;
  asm volatile("movw %w1, %%fs\n\tmovl %%fs:(%2), %0" : "=r"(v) : "r"(segment), "r"(uint32_t{offset}) : "memory");
  return v;
}

inline void SetFarByte(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %w0, %%fs\n\tmovb %b2, %%fs:(%1)" : : "r"(segment), "r"(uint32_t{offset}), "q"(value) : "memory");
}

inline void SetFarWord(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%1)" : : "r"(segment), "r"(uint32_t{offset}), "r"(value) : "memory");
}

inline void SetFarDword(uint16_t segment, uint16_t offset, uint32_t value) {
  asm volatile("movw %w0, %%fs\n\tmovl %2, %%fs:(%1)" : : "r"(segment), "r"(uint32_t{offset}), "r"(value) : "memory");
}

inline uint8_t InPort(uint16_t port) {
  uint8_t v;
  asm volatile("inb %w1, %0" : "=a"(v) : "Nd"(port));
  return v;
}

inline void OutPort(uint16_t port, uint8_t value) { asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port)); }

// The BIOS data area.
constexpr uint16_t kBiosData = 0x0040;
constexpr uint16_t kTickCount = 0x006C;

}  // namespace dos
