// Unicode white space and trimming it from the ends of UTF-8 text.
//
// White space is the Unicode White_Space property, all 25 code points:
// U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
// U+2029, U+202F, U+205F and U+3000. Zero-width characters (U+200B, U+FEFF)
// are not in it: they are invisible but do not separate words. Ill-formed
// bytes are never white space.
#pragma once

#include <cstddef>
#include <string_view>

namespace unicode {

bool is_white_space(char32_t c);

// Bytes of the white-space character starting at `pos`, 0 when the
// character there is not white space (or pos is at the end).
std::size_t white_space_length(std::string_view text, std::size_t pos);

// `text` without the white space at its start, its end, or both.
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);

}  // namespace unicode
