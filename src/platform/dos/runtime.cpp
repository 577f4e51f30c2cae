// What the compiler expects of a C++ run-time library, for a program with
// no library at all: the memory functions and the destructor registry.
#include <cstddef>
#include <cstdint>

extern "C" {

void* memcpy(void* target, const void* source, size_t count) {
  auto* t = static_cast<uint8_t*>(target);
  const auto* s = static_cast<const uint8_t*>(source);
  while (count-- > 0) *t++ = *s++;
  return target;
}

void* memmove(void* target, const void* source, size_t count) {
  auto* t = static_cast<uint8_t*>(target);
  const auto* s = static_cast<const uint8_t*>(source);
  if (t < s) {
    while (count-- > 0) *t++ = *s++;
  } else {
    while (count-- > 0) t[count] = s[count];
  }
  return target;
}

void* memset(void* target, int value, size_t count) {
  auto* t = static_cast<uint8_t*>(target);
  while (count-- > 0) *t++ = static_cast<uint8_t>(value);
  return target;
}

int memcmp(const void* left, const void* right, size_t count) {
  const auto* l = static_cast<const uint8_t*>(left);
  const auto* r = static_cast<const uint8_t*>(right);
  for (; count > 0; --count, ++l, ++r) {
    if (*l != *r) return *l < *r ? -1 : 1;
  }
  return 0;
}

// Destructors of program-wide objects never need to run: the process ends
// through DOS, which frees everything.
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
void __cxa_pure_virtual() {
  for (;;) asm volatile("");
}

}  // extern "C"
