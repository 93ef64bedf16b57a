// Unicode white space: the property list and trimming.
#include "unicode/white_space.h"

#include "unicode/boundary.h"
#include "unicode/utf8.h"

namespace unicode {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// No white space is a surrogate, so the policy cannot change an answer here.
std::size_t white_space_length(std::string_view text, std::size_t pos) {
  const Decoded d = decode(text, pos, Surrogates::Reject);
  return d.ok() && is_white_space(d.value) ? d.length : 0;
}

std::string_view trim_start(std::string_view text) {
  std::size_t begin = 0;
  while (const std::size_t n = white_space_length(text, begin)) begin += n;
  return text.substr(begin);
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t start = character_start(text, end - 1);
    if (white_space_length(text, start) != end - start) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

}  // namespace unicode
