// Character boundaries in UTF-8 text: stepping back to a character's start,
// cutting to a byte budget, taking the first characters.
//
// The characters here are the decoder's (unicode/utf8.h) under
// Surrogates::Allow: a well-formed sequence, an encoded surrogate, or one
// ill-formed run. So a cut never splits an encoded code point of any kind,
// and a prefix of text that is valid under either policy is valid under that
// policy too. Stepping back looks at no more than three bytes before the
// position, and gives the same boundaries as decoding from the start.
#pragma once

#include <cstddef>
#include <string_view>

namespace unicode {

// The offset of the first byte of the character that holds byte `pos`;
// `text.size()` for a position at or past the end.
std::size_t character_start(std::string_view text, std::size_t pos);

// The longest start of `text` that has at most `max_bytes` bytes and ends
// at a character boundary: empty when the first character alone is longer.
std::string_view truncate_to_bytes(std::string_view text, std::size_t max_bytes);

// The first `count` characters of `text` (all of it when it has fewer).
std::string_view first_characters(std::string_view text, std::size_t count);

}  // namespace unicode
