/*
 * Prepares text for the error output: a code page line gets its prefix and becomes UTF-8, while
 * text already in UTF-8 has its controls masked.
 */
#include "platform/common/message_line.h"

#include "platform/common/code_page.h"

std::string ErrorOutputLine(uint16_t code_page, const ShortString& line) {
  return "quillo: " + CodePageToUtf8(code_page, line.Bytes(), static_cast<size_t>(line.Length()));
}

std::string ControlsShownAsQuestionMarks(const std::string& text) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  std::string shown;
  shown.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    uint32_t c = 0;
    size_t length = 1;
    const bool character = DecodeUtf8(bytes + i, text.size() - i, c, length) == Utf8Status::kCharacter;
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    if (character && !control) {
      shown.append(text, i, length);
    } else {
      shown += '?';
    }
    // Undecodable input advances by one byte only, so E0 80 9B gives three '?'.
    i += character ? length : 1;
  }
  return shown;
}
