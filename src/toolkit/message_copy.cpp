/*
 * Gathers the text the screen writes into whole lines and hands each to the host as a plain
 * message. Between StartMessageCopy and EndMessageCopy, WriteText and WriteLine feed CopyWritten,
 * which collects pieces in open_line until a line end. The end call flushes what is left.
 */
#include "toolkit/message_copy.h"

#include "platform/process.h"
#include "toolkit/screen.h"

namespace {

bool copying = false;
ShortString open_line;

// The single and double lines, corners and shades of the PC's character
// set, in both code pages.
bool IsBoxCharacter(uint8_t c) { return c >= 0xB0 && c <= 0xDF; }
bool IsRuleCharacter(uint8_t c) { return c == '-' || c == '=' || c == '_' || IsBoxCharacter(c); }
// Narrower than a rule character: a dash at either end of a message is kept.
bool IsEdge(uint8_t c) { return c == ' ' || IsBoxCharacter(c); }

void HandOn(const ShortString& written) {
  const ShortString text = MessageLineText(written);
  if (!text.Empty()) host::MessageLine(text);
}

}  // namespace

ShortString MessageLineText(const ShortString& written) {
  ShortString text;
  for (int i = 0; i < written.Length(); ++i) {
    const uint8_t c = written[i];
    if (c >= 0x20 && c != 0x7F) text += static_cast<char>(c);
  }
  bool rule = true;
  for (int i = 0; i < text.Length(); ++i) {
    if (text[i] != ' ' && !IsRuleCharacter(text[i])) rule = false;
  }
  if (rule) return ShortString();
  // The rule check has left at least one character that is no edge, so both trimming loops stop
  // inside the text.
  int first = 0;
  int last = text.Length() - 1;
  while (IsEdge(text[first])) ++first;
  while (IsEdge(text[last])) --last;
  return text.Copy(first + 1, last - first + 1);
}

void StartMessageCopy() {
  copying = host::CopiesMessages();
  open_line = ShortString();
}

void EndMessageCopy() {
  if (!host::CopiesMessages() || !copying) return;
  copying = false;
  if (!open_line.Empty()) HandOn(open_line);
  open_line = ShortString();
}

void WriteMessageLine(const ShortString& text) {
  StartMessageCopy();
  WriteLine(text);
  EndMessageCopy();
}

namespace toolkit {

void CopyWritten(const ShortString& text, bool line_end) {
  if (!host::CopiesMessages() || !copying) return;
  for (int i = 0; i < text.Length(); ++i) {
    const uint8_t c = text[i];
    // A line end inside the text (a context of several lines) ends a line.
    if (c == '\n') {
      HandOn(open_line);
      open_line = ShortString();
    } else if (open_line.Length() < ShortString::kCapacity) {
      // Bytes beyond the capacity are dropped until the next line end.
      open_line += static_cast<char>(c);
    }
  }
  if (line_end) {
    HandOn(open_line);
    open_line = ShortString();
  }
}

}  // namespace toolkit
