/*
 * Carries out the text operations on a length byte and a fixed byte array. Growing operations
 * clamp to the 255-byte capacity, and the position-based ones turn positions from 1 into indexes
 * from 0. Copy cuts its range and hands it to FromBytes, and Insert is built from Copy and the
 * appending operators. Bytes beyond the length may be left over from a longer text and carry no
 * meaning.
 */
#include "text/short_string.h"

ShortString ShortString::FromBytes(const void* bytes, int count) {
  ShortString result;
  const auto* source = static_cast<const uint8_t*>(bytes);
  if (count > kCapacity) count = kCapacity;
  for (int i = 0; i < count; ++i) result.data_[i] = source[i];
  result.length_ = static_cast<uint8_t>(count < 0 ? 0 : count);
  return result;
}

ShortString ShortString::Repeat(char c, int count) {
  ShortString result;
  for (int i = 0; i < count && i < kCapacity; ++i) result += c;
  return result;
}

uint8_t ShortString::Char(int position) const {
  if (position < 1 || position > length_) return 0;
  return data_[position - 1];
}

void ShortString::SetLength(int length) {
  if (length < 0) length = 0;
  if (length > kCapacity) length = kCapacity;
  // Shrinking leaves the old bytes in place, so growth must blank them: "abc" set to 1 and then to
  // 3 gives "a" and two blanks.
  for (int i = length_; i < length; ++i) data_[i] = ' ';
  length_ = static_cast<uint8_t>(length);
}

ShortString& ShortString::operator+=(const ShortString& other) {
  // Taking the count first keeps a text appended to itself from chasing its own growing end.
  int count = other.length_;
  if (count > kCapacity - length_) count = kCapacity - length_;
  for (int i = 0; i < count; ++i) data_[length_ + i] = other.data_[i];
  length_ = static_cast<uint8_t>(length_ + count);
  return *this;
}

ShortString& ShortString::operator+=(char c) {
  // The test also keeps the one-byte length from wrapping from 255 to 0.
  if (length_ < kCapacity) data_[length_++] = static_cast<uint8_t>(c);
  return *this;
}

ShortString ShortString::Copy(int position, int count) const {
  if (position < 1) position = 1;
  if (position > length_ || count <= 0) return ShortString();
  if (count > length_ - position + 1) count = length_ - position + 1;
  return FromBytes(data_ + position - 1, count);
}

int ShortString::Pos(const ShortString& part) const {
  // An empty part counts as not found.
  if (part.length_ == 0) return 0;
  for (int start = 0; start + part.length_ <= length_; ++start) {
    int i = 0;
    while (i < part.length_ && data_[start + i] == part.data_[i]) ++i;
    if (i == part.length_) return start + 1;
  }
  return 0;
}

int ShortString::Pos(char c) const {
  for (int i = 0; i < length_; ++i) {
    if (data_[i] == static_cast<uint8_t>(c)) return i + 1;
  }
  return 0;
}

void ShortString::Delete(int position, int count) {
  if (position < 1 || position > length_ || count <= 0) return;
  // With "RA.LOG", Delete(5, 100) becomes a count of 6 - 5 + 1 = 2 and leaves "RA.L".
  if (count > length_ - position + 1) count = length_ - position + 1;
  for (int i = position - 1; i + count < length_; ++i) data_[i] = data_[i + count];
  length_ = static_cast<uint8_t>(length_ - count);
}

void ShortString::Insert(const ShortString& part, int position) {
  if (position < 1) position = 1;
  if (position > length_ + 1) position = length_ + 1;
  // Building the result apart keeps the tail readable until it is appended; at capacity, the
  // tail's end is what gets cut.
  ShortString result = Copy(1, position - 1);
  result += part;
  result += Copy(position, length_);
  *this = result;
}

bool ShortString::operator==(const ShortString& other) const {
  if (length_ != other.length_) return false;
  for (int i = 0; i < length_; ++i) {
    if (data_[i] != other.data_[i]) return false;
  }
  return true;
}

ShortString operator+(const ShortString& original, const ShortString& right) {
  ShortString left = original;
  left += right;
  return left;
}

ShortString operator+(const ShortString& original, char right) {
  ShortString left = original;
  left += right;
  return left;
}
