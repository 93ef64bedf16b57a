// UTF-8 decoding: one character at a time, validation and iteration.
//
// The decoder takes the next character at a byte position. Well-formed UTF-8
// is the shortest encoding of a scalar value: overlong forms (C0 80 for
// U+0000), values above U+10FFFF and sequences cut short are ill-formed.
// An ill-formed run is taken as its longest prefix that could still have
// begun a valid sequence, or one byte when none could, the usual way to
// count U+FFFD replacements, so that a single bad byte never swallows the
// valid text after it.
//
// U+D800..U+DFFF are halves of UTF-16 pairs, not characters, and so not text
// under Surrogates::Reject. Surrogates::Allow takes an encoded half (ED A0 80
// to ED BF BF) as one code point, for text another system converted from
// UTF-16 without checking and which must be counted character for character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace unicode {

enum class Surrogates : std::uint8_t {
  Reject,  // an encoded surrogate is ill-formed
  Allow,   // an encoded surrogate is one code point
};

inline constexpr char32_t kReplacement = U'\uFFFD';

struct Decoded {
  enum class Fault : std::uint8_t {
    None,
    Invalid,    // ill-formed; more bytes could not have made it valid
    Truncated,  // a valid start that the end of the text cuts short
  };
  char32_t value = kReplacement;  // the code point, kReplacement for a fault
  std::size_t length = 0;         // bytes taken: 1 to 4 (0 only at the end of the text)
  Fault fault = Fault::None;

  bool ok() const { return fault == Fault::None; }
};

// The character starting at byte `pos` of `text`. At or past the end of the
// text: length 0, Fault::Truncated.
Decoded decode(std::string_view text, std::size_t pos, Surrogates surrogates);

// True when all of `text` is well-formed UTF-8 under the policy.
bool is_valid_utf8(std::string_view text, Surrogates surrogates);

// The valid parts of `text` copied, each ill-formed run replaced by U+FFFD.
std::string replace_invalid(std::string_view text, Surrogates surrogates);

// One character of a text and where it starts.
struct Character {
  std::size_t offset = 0;
  Decoded decoded;
};

// The characters of a text, first to last: for (const Character& c :
// Characters(text, Surrogates::Reject)). Together they cover every byte once.
class Characters {
 public:
  class Iterator {
   public:
    using value_type = Character;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    Iterator(std::string_view text, std::size_t offset, Surrogates surrogates);

    const Character& operator*() const { return current_; }
    const Character* operator->() const { return &current_; }
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator was = *this;
      ++*this;
      return was;
    }
    bool operator==(const Iterator& other) const { return current_.offset == other.current_.offset; }
    bool operator==(std::default_sentinel_t) const { return current_.offset >= text_.size(); }

   private:
    std::string_view text_;
    Surrogates surrogates_ = Surrogates::Reject;
    Character current_;
  };

  Characters(std::string_view text, Surrogates surrogates) : text_(text), surrogates_(surrogates) {}

  Iterator begin() const { return {text_, 0, surrogates_}; }
  std::default_sentinel_t end() const { return {}; }

 private:
  std::string_view text_;
  Surrogates surrogates_;
};

}  // namespace unicode
