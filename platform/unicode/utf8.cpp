// UTF-8 decoding by the table of well-formed byte sequences: the lead byte
// gives the length and the allowed range of the second byte (narrowed at
// E0, ED, F0 and F4 to exclude overlongs, surrogates and values past
// U+10FFFF); every later byte is 80..BF.
#include "unicode/utf8.h"

namespace unicode {

namespace {

using Fault = Decoded::Fault;

bool in(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

std::size_t ascii_run(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
  return end - pos;
}

}  // namespace

Decoded decode(std::string_view text, std::size_t pos, Surrogates surrogates) {
  if (pos >= text.size()) return {kReplacement, 0, Fault::Truncated};
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) return {b0, 1, Fault::None};
  std::size_t needed = 0;  // continuation bytes after the lead
  char32_t value = 0;
  unsigned char low = 0x80;  // allowed range of the second byte
  unsigned char high = 0xBF;
  if (in(b0, 0xC2, 0xDF)) {
    needed = 1;
    value = b0 & 0x1F;
  } else if (in(b0, 0xE0, 0xEF)) {
    needed = 2;
    value = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;                                       // below U+0800: overlong
    if (b0 == 0xED && surrogates == Surrogates::Reject) high = 0x9F;  // U+D800..U+DFFF
  } else if (in(b0, 0xF0, 0xF4)) {
    needed = 3;
    value = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;   // below U+10000: overlong
    if (b0 == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return {kReplacement, 1, Fault::Invalid};  // a continuation byte, C0, C1 or F5..FF
  }
  std::size_t length = 1;
  for (std::size_t k = 0; k < needed; ++k, ++length) {
    if (pos + length >= text.size()) return {kReplacement, length, Fault::Truncated};
    const auto b = static_cast<unsigned char>(text[pos + length]);
    if (!(k == 0 ? in(b, low, high) : in(b, 0x80, 0xBF))) return {kReplacement, length, Fault::Invalid};
    value = (value << 6) | (b & 0x3F);
  }
  return {value, length, Fault::None};
}

bool is_valid_utf8(std::string_view text, Surrogates surrogates) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    pos += ascii_run(text, pos);
    if (pos >= text.size()) break;
    const Decoded d = decode(text, pos, surrogates);
    if (!d.ok()) return false;
    pos += d.length;
  }
  return true;
}

std::string replace_invalid(std::string_view text, Surrogates surrogates) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Runs of ASCII are the common case; copy them in one go.
    const std::size_t ascii = ascii_run(text, pos);
    out.append(text.substr(pos, ascii));
    pos += ascii;
    if (pos >= text.size()) break;
    const Decoded d = decode(text, pos, surrogates);
    if (d.ok()) {
      out.append(text.substr(pos, d.length));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    pos += d.length;
  }
  return out;
}

Characters::Iterator::Iterator(std::string_view text, std::size_t offset, Surrogates surrogates)
    : text_(text), surrogates_(surrogates), current_{offset, decode(text, offset, surrogates)} {}

Characters::Iterator& Characters::Iterator::operator++() {
  const std::size_t next = current_.offset + current_.decoded.length;
  current_ = {next, decode(text_, next, surrogates_)};
  return *this;
}

}  // namespace unicode
