// Character boundaries. UTF-8 resynchronises at every byte that is not a
// continuation byte (10xxxxxx): a lead byte always starts a new character,
// even after an ill-formed run. A continuation byte belongs to the nearest
// lead byte before it when that lead's sequence reaches it, and otherwise
// stands alone as an ill-formed byte. Sequences are at most four bytes, so
// that lead is at most three bytes back.
#include "unicode/boundary.h"

#include "unicode/utf8.h"

namespace unicode {

namespace {

constexpr std::size_t kLongestSequence = 4;

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::size_t character_start(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  if (!is_continuation(text[pos])) return pos;
  for (std::size_t back = 1; back < kLongestSequence && back <= pos; ++back) {
    const std::size_t lead = pos - back;
    if (is_continuation(text[lead])) continue;
    return lead + decode(text, lead, Surrogates::Allow).length > pos ? lead : pos;
  }
  return pos;
}

std::string_view truncate_to_bytes(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  return text.substr(0, character_start(text, max_bytes));
}

std::string_view first_characters(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t seen = 0; seen < count && pos < text.size(); ++seen) {
    pos += decode(text, pos, Surrogates::Allow).length;
  }
  return text.substr(0, pos);
}

}  // namespace unicode
