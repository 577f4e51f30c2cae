/*
 * Converts just the counted bytes, so the line needs no terminating zero.
 */
#include "platform/common/message_line.h"

#include "platform/common/code_page.h"

std::string ErrorOutputLine(uint16_t code_page, const ShortString& line) {
  return "quillo: " + CodePageToUtf8(code_page, line.Bytes(), static_cast<size_t>(line.Length())) + "\n";
}
