// The character set the terminal shows, from the locale: UTF-8, or a
// single-byte set (Latin-1, KOI8-R, plain ASCII) through iconv, with ASCII
// stand-ins where the set lacks a character. UTF-8 bytes sent to a Latin-1
// terminal would show as two or three wrong characters, some of them C1
// controls the terminal acts on.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/common/code_page.h"
#include "platform/common/screen_render.h"
#include "platform/posix/posix_internal.h"

namespace {

struct Charset {
  bool chosen = false;
  std::string name;
  bool utf8 = true;
  bool ascii = false;
  iconv_t to_charset = reinterpret_cast<iconv_t>(-1);
  iconv_t from_charset = reinterpret_cast<iconv_t>(-1);
  std::unordered_map<uint32_t, std::string> known;
};

Charset& TheCharset() {
  static Charset* charset = new Charset;
  return *charset;
}

bool Named(const std::string& name, const char* one) { return strcasecmp(name.c_str(), one) == 0; }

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
// (en_US.UTF-8 on a system without it): that name tells what the terminal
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

// One character in the terminal's set: what iconv makes of it when that is
// one printable byte (one cell), else its ASCII stand-in.
void AppendInCharset(std::string& text, uint32_t character) {
  if (character >= 0x20 && character < 0x7F) {
    text += static_cast<char>(character);
    return;
  }
  Charset& set = TheCharset();
  const auto found = set.known.find(character);
  if (found != set.known.end()) {
    text += found->second;
    return;
  }
  std::string bytes(1, AsciiStandIn(character));
  if (!set.ascii && set.to_charset != reinterpret_cast<iconv_t>(-1)) {
    char in[4] = {static_cast<char>(character & 0xFF), static_cast<char>((character >> 8) & 0xFF),
                  static_cast<char>((character >> 16) & 0xFF), static_cast<char>(character >> 24)};
    char out[8];
    char* in_at = in;
    char* out_at = out;
    size_t in_left = sizeof in, out_left = sizeof out;
    iconv(set.to_charset, nullptr, nullptr, nullptr, nullptr);
    const size_t done = iconv(set.to_charset, &in_at, &in_left, &out_at, &out_left);
    const auto byte = static_cast<unsigned char>(out[0]);
    if (done != static_cast<size_t>(-1) && in_left == 0 && out_at - out == 1 && byte >= 0x20 && byte != 0x7F) {
      bytes.assign(out, 1);
    }
  }
  set.known.emplace(character, bytes);
  text += bytes;
}

}  // namespace

void ChooseTerminalCharset() {
  Charset& set = TheCharset();
  if (set.chosen) return;
  set.chosen = true;
  set.name = LocaleCodeset();
  set.utf8 = Named(set.name, "UTF-8") || Named(set.name, "utf8");
  set.ascii = !set.utf8 && (set.name.empty() || Named(set.name, "ANSI_X3.4-1968") || Named(set.name, "ASCII") ||
                            Named(set.name, "US-ASCII") || Named(set.name, "646"));
  if (!set.utf8 && !set.ascii) {
    set.to_charset = iconv_open(set.name.c_str(), "UTF-32LE");
    set.from_charset = iconv_open("UTF-32LE", set.name.c_str());
  }
}

std::string Utf8ForTerminal(const std::string& text) {
  ChooseTerminalCharset();
  if (TheCharset().utf8) return text;
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The program's own text: well-formed UTF-8.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    uint32_t character = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length && i + k < text.size(); ++k) {
      character = (character << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    if (character < 0x20) {
      out += static_cast<char>(character);  // line ends
    } else {
      AppendInCharset(out, character);
    }
    i += length;
  }
  return out;
}

std::string TerminalBytesToUtf8(const char* bytes, size_t count) {
  Charset& set = TheCharset();
  if (set.from_charset == reinterpret_cast<iconv_t>(-1)) return std::string(bytes, count);
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      text += bytes[i];
      continue;
    }
    // One byte is one character in the sets that get here; a byte that is
    // none (or starts a longer one) is dropped.
    char in = bytes[i];
    unsigned char out[4];
    char* in_at = &in;
    char* out_at = reinterpret_cast<char*>(out);
    size_t in_left = 1, out_left = sizeof out;
    iconv(set.from_charset, nullptr, nullptr, nullptr, nullptr);
    if (iconv(set.from_charset, &in_at, &in_left, &out_at, &out_left) == static_cast<size_t>(-1) || out_left != 0) {
      continue;
    }
    AppendUtf8(text, static_cast<uint32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24));
  }
  return text;
}

AppendCharacter TerminalAppend() { return TheCharset().utf8 ? AppendUtf8 : AppendInCharset; }
