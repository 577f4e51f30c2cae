// The character bytes of the screen and the keyboard: code page 437 (or
// 866 for Russia) to Unicode and back, and UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The Unicode character a code page byte shows as; 00h shows as a blank,
// 01h-1Fh and 7Fh as the PC's glyphs (smileys, arrows, the house).
uint32_t CodePageToUnicode(uint16_t code_page, uint8_t byte);
// The byte of the code page that shows `character`; false when it has none.
// Printable bytes win over the glyphs of the control range.
bool UnicodeToCodePage(uint16_t code_page, uint32_t character, uint8_t& byte);
void AppendUtf8(std::string& text, uint32_t character);
// The UTF-8 character that starts at `bytes` (`count` of them there).
// kCut: well-formed so far, but its bytes end early (more may come).
// kInvalid: the first byte starts no well-formed character (a stray
// continuation byte, an overlong or surrogate form).
enum class Utf8Status : uint8_t { kCharacter, kCut, kInvalid };
Utf8Status DecodeUtf8(const uint8_t* bytes, size_t count, uint32_t& character, size_t& length);
// UTF-8 text in the code page: a character it lacks, a control character
// and every byte that is no part of a UTF-8 character become '?'.
std::string Utf8ToCodePage(uint16_t code_page, const std::string& text);
// Code page text as UTF-8.
std::string CodePageToUtf8(uint16_t code_page, const uint8_t* bytes, size_t count);
