// ShortString: the program's one text type, at most 255 single-byte
// characters with the length kept beside them, as DOS programs kept it in
// the first byte. A text that grows beyond its capacity is cut, never
// overflowed. Positions in the operations named after the program's own
// rules (Char, Copy, Pos, Delete, Insert) count from 1, as the rules do.
#pragma once

#include <cstddef>
#include <cstdint>

class ShortString {
 public:
  static constexpr int kCapacity = 255;

  constexpr ShortString() : length_(0), data_{} {}
  constexpr ShortString(const char* text) : length_(0), data_{} {  // NOLINT: literals read naturally
    while (text != nullptr && text[length_] != '\0' && length_ < kCapacity) {
      data_[length_] = static_cast<uint8_t>(text[length_]);
      ++length_;
    }
  }
  static ShortString FromBytes(const void* bytes, int count);
  static ShortString Repeat(char c, int count);
  static ShortString OfChar(char c) { return Repeat(c, 1); }

  constexpr int Length() const { return length_; }
  constexpr bool Empty() const { return length_ == 0; }
  const uint8_t* Bytes() const { return data_; }
  uint8_t* Bytes() { return data_; }

  // Zero-based byte access for loops.
  constexpr uint8_t operator[](int index) const { return data_[index]; }
  constexpr uint8_t& operator[](int index) { return data_[index]; }

  // Character `position` (from 1); 0 outside the text.
  uint8_t Char(int position) const;
  uint8_t Last() const { return length_ == 0 ? 0 : data_[length_ - 1]; }

  // Sets the length; a longer text gets blanks, a negative length is empty.
  void SetLength(int length);
  // Cuts the text to at most `width` characters.
  void CutTo(int width) {
    if (width < length_) SetLength(width);
  }

  ShortString& operator+=(const ShortString& other);
  ShortString& operator+=(char c);

  // `count` characters from `position` (from 1); out-of-range parts give
  // fewer or none, never an error.
  ShortString Copy(int position, int count) const;
  // Position (from 1) of the first occurrence of `part`, 0 when none.
  int Pos(const ShortString& part) const;
  int Pos(char c) const;
  // Deletes `count` characters from `position` (from 1).
  void Delete(int position, int count);
  // Inserts `part` before `position` (from 1), cutting at the capacity.
  void Insert(const ShortString& part, int position);

  bool operator==(const ShortString& other) const;
  bool operator!=(const ShortString& other) const { return !(*this == other); }

 private:
  uint8_t length_;  // the text is at most kCapacity bytes, as the length byte allowed
  uint8_t data_[kCapacity];
};

ShortString operator+(const ShortString& left, const ShortString& right);
ShortString operator+(const ShortString& left, char right);
static_assert(sizeof(ShortString) == 256, "a text is its length byte and 255 characters");
