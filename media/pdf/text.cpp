// The WinAnsi table and literal-string escaping.
#include "pdf/text.h"

#include "unicode/utf8.h"
#include "unicode/white_space.h"

namespace pdf {
namespace {

std::uint8_t win_ansi_byte(char32_t c) {
  constexpr std::uint8_t kUnknown = '?';
  if (c == '\n' || c == '\r') return static_cast<std::uint8_t>(c);
  if (c == '\t' || c == 0xA0) return ' ';
  if (c >= 0x20 && c <= 0x7E) return static_cast<std::uint8_t>(c);
  if (c >= 0xA1 && c <= 0xFF) return static_cast<std::uint8_t>(c);
  switch (c) {
    case 0x2013: return 0x96;  // en dash
    case 0x2014: return 0x97;  // em dash
    case 0x2018: return 0x91;  // left single quotation mark
    case 0x2019: return 0x92;  // right single quotation mark
    case 0x201C: return 0x93;  // left double quotation mark
    case 0x201D: return 0x94;  // right double quotation mark
    case 0x2022: return 0x95;  // bullet
    case 0x2026: return 0x85;  // horizontal ellipsis
    default: return kUnknown;
  }
}

}  // namespace

std::vector<std::uint8_t> encode_win_ansi(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size());
  // An encoded surrogate half is one character to whoever wrote it (a
  // UTF-16 source converted without checking), so it is one "?" here and
  // the text keeps its count of characters. Ill-formed runs decode as U+FFFD.
  for (const unicode::Character& c : unicode::Characters(text, unicode::Surrogates::Allow)) {
    out.push_back(win_ansi_byte(c.decoded.value));
  }
  return out;
}

std::vector<std::uint8_t> escape_pdf_string(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const std::uint8_t b : bytes) {
    switch (b) {
      case '\\':
      case '(':
      case ')':
        out.push_back('\\');
        out.push_back(b);
        break;
      case '\n':
        out.push_back('\\');
        out.push_back('n');
        break;
      case '\r':
        out.push_back('\\');
        out.push_back('r');
        break;
      default: out.push_back(b);
    }
  }
  return out;
}

bool is_blank(std::string_view text) { return unicode::trim(text).empty(); }

}  // namespace pdf
