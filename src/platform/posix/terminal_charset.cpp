// The character set the terminal shows, from the locale: UTF-8, or a
// single-byte set (Latin-1, KOI8-R, plain ASCII) from the program's own
// tables. UTF-8 bytes sent to a Latin-1 terminal would show as two or
// three wrong characters, some of them C1 controls the terminal acts on.
// Lines and corners the set lacks are drawn with the terminal's
// line-drawing set, as curses programs draw boxes (double lines as single
// ones); other characters it lacks get ASCII stand-ins.
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/common/code_page.h"
#include "platform/common/screen_render.h"
#include "platform/common/terminal_charsets.h"
#include "platform/posix/posix_internal.h"

namespace {

struct Charset {
  bool chosen = false;
  TerminalCharset set = TerminalCharset::kUtf8;
  LineDrawingSet lines;
  // Text written so far is in the line-drawing set, and whether the set
  // was enabled for it (once for each piece of text, TextEnd).
  bool in_lines = false;
  bool lines_enabled = false;
};

Charset& TheCharset() {
  static Charset* charset = new Charset;
  return *charset;
}

// The codeset part of a locale name (ll_TT.codeset@modifier).
std::string CodesetOfName(const char* locale) {
  const char* dot = std::strchr(locale, '.');
  if (dot == nullptr) return std::string();
  std::string codeset = dot + 1;
  const size_t at = codeset.find('@');
  if (at != std::string::npos) codeset.resize(at);
  return codeset;
}

// The locale's codeset, as curses programs take it. The locale is only
// asked, never left changed: the rest of the program keeps the C locale.
// A locale that is not installed here still names its codeset
// (ru_RU.KOI8-R on a system without it): that name tells what the terminal
// shows better than the C locale's ASCII would.
std::string LocaleCodeset() {
  const char* current = setlocale(LC_CTYPE, nullptr);
  const std::string saved = current ? current : "C";
  std::string codeset;
  if (setlocale(LC_CTYPE, "") != nullptr) {
    const char* name = nl_langinfo(CODESET);
    codeset = name ? name : "";
    setlocale(LC_CTYPE, saved.c_str());
    return codeset;
  }
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return CodesetOfName(value);
  }
  return codeset;
}

// The VT100 line-drawing character of a line or corner, double lines as
// single ones; 0 for any other character.
char LineDrawingLetter(uint32_t character) {
  switch (character) {
    case 0x2500: return 'q';
    case 0x2502: return 'x';
    case 0x250C: return 'l';
    case 0x2510: return 'k';
    case 0x2514: return 'm';
    case 0x2518: return 'j';
    case 0x251C: return 't';
    case 0x2524: return 'u';
    case 0x252C: return 'w';
    case 0x2534: return 'v';
    case 0x253C: return 'n';
    case 0x2588: return '0';  // full block
    case 0x2591: case 0x2592: case 0x2593: return 'a';  // shades
    default: break;
  }
  // ═ ║, then the corners, tees and crosses of double and mixed lines in
  // threes (╒ ╓ ╔ ...).
  constexpr char kDouble[] = "qxlllkkkmmmjjjtttuuuwwwvvvnnn";
  if (character >= 0x2550 && character <= 0x256C) return kDouble[character - 0x2550];
  return 0;
}

// The terminal's character for a VT100 line-drawing one; 0 when it has none.
char InLineDrawingSet(const LineDrawingSet& lines, char letter) {
  for (size_t i = 0; letter != 0 && i + 1 < lines.pairs.size(); i += 2) {
    if (lines.pairs[i] == letter) return lines.pairs[i + 1];
  }
  return 0;
}

void LeaveLines(std::string& text) {
  Charset& set = TheCharset();
  if (!set.in_lines) return;
  text += set.lines.exit;
  set.in_lines = false;
}

// One character in the terminal's set, in one cell: its byte there, a
// line from the line-drawing set, or its ASCII stand-in.
void AppendInCharset(std::string& text, uint32_t character) {
  Charset& set = TheCharset();
  uint8_t byte = 0;
  if (UnicodeToCharset(set.set, character, byte)) {
    LeaveLines(text);
    text += static_cast<char>(byte);
    return;
  }
  if (const char shown = InLineDrawingSet(set.lines, LineDrawingLetter(character)); shown != 0) {
    if (!set.in_lines) {
      if (!set.lines_enabled) text += set.lines.enable;
      set.lines_enabled = true;
      text += set.lines.enter;
      set.in_lines = true;
    }
    text += shown;
    return;
  }
  LeaveLines(text);
  text += AsciiStandIn(character);
}

}  // namespace

void ChooseTerminalCharset() {
  Charset& set = TheCharset();
  if (set.chosen) return;
  set.chosen = true;
  set.set = CharsetOfCodeset(LocaleCodeset().c_str());
  if (set.set == TerminalCharset::kUtf8) return;
  set.lines = TerminalLineDrawing();
  // Should the program end or stop in the middle of a line, the terminal
  // is put back to its own characters.
  NoteCharsetBack(set.lines.exit);
}

std::string TerminalTextEnd() {
  std::string text;
  LeaveLines(text);
  TheCharset().lines_enabled = false;
  return text;
}

std::string Utf8ForTerminal(const std::string& text) {
  ChooseTerminalCharset();
  if (TheCharset().set == TerminalCharset::kUtf8) return text;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  std::string out;
  for (size_t i = 0; i < text.size();) {
    uint32_t character = 0;
    size_t length = 1;
    // The program's own text is well-formed UTF-8; should a byte be no
    // part of a character, it shows as '?' and cannot become a control.
    if (DecodeUtf8(bytes + i, text.size() - i, character, length) != Utf8Status::kCharacter) {
      character = '?';
      length = 1;
    }
    if (character < 0x20) {
      LeaveLines(out);
      out += static_cast<char>(character);  // line ends
    } else {
      AppendInCharset(out, character);
    }
    i += length;
  }
  return out + TerminalTextEnd();
}

std::string TerminalBytesToUtf8(const char* bytes, size_t count) {
  const TerminalCharset set = TheCharset().set;
  if (set == TerminalCharset::kUtf8 || set == TerminalCharset::kAscii) return std::string(bytes, count);
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    if (byte < 0x80) {
      text += bytes[i];
    } else if (const uint32_t character = CharsetToUnicode(set, byte); character != 0) {
      AppendUtf8(text, character);
    }
    // A byte that shows no character (a C1 control) is dropped.
  }
  return text;
}

AppendCharacter TerminalAppend() {
  return TheCharset().set == TerminalCharset::kUtf8 ? AppendUtf8 : AppendInCharset;
}
