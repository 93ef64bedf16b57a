// Character boundaries: stepping back, cutting to a byte budget, counting
// characters; checked against decoding from the start on random bytes.
#include "unicode/boundary.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "unicode/utf8.h"

namespace unicode {
namespace {

TEST(CharacterStart, StepsBackToTheFirstByteOfTheCharacter) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::size_t> starts;  // for each byte position, then one past the end
  } cases[] = {
      {"ascii", "ab", {0, 1, 2}},
      {"two bytes", "a\xC3\xA9", {0, 1, 1, 3}},
      {"three bytes", "\xE2\x82\xAC", {0, 0, 0, 3}},
      {"four bytes", "\xF0\x9F\x98\x80x", {0, 0, 0, 0, 4, 5}},
      {"stray continuation bytes stand alone", "\x80\x80\x80\x80\x80", {0, 1, 2, 3, 4, 5}},
      {"a continuation byte past a whole character", "\xC3\xA9\xA9", {0, 0, 2, 3}},
      {"sequence cut short by ascii", "\xE2\x82z", {0, 0, 2, 3}},
      {"sequence cut short by the end", "a\xF0\x9F\x98", {0, 1, 1, 1, 4}},
      {"overlong lead stands alone", "\xC0\x80", {0, 1, 2}},
      {"encoded surrogate kept whole", "\xED\xA0\x80", {0, 0, 0, 3}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.starts.size(), c.text.size() + 1) << c.name;
    for (std::size_t pos = 0; pos < c.starts.size(); ++pos) {
      EXPECT_EQ(character_start(c.text, pos), c.starts[pos]) << c.name << " at " << pos;
    }
  }
  EXPECT_EQ(character_start("ab", 9), 2u);
}

TEST(TruncateToBytes, NeverSplitsACharacter) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // 1 + 2 + 3 + 4 bytes
  const std::vector<std::string> expected = {
      "",  // 0
      "a",
      "a",  // 1, 2
      "a\xC3\xA9",
      "a\xC3\xA9",
      "a\xC3\xA9",  // 3..5
      "a\xC3\xA9\xE2\x82\xAC",
      "a\xC3\xA9\xE2\x82\xAC",  // 6, 7
      "a\xC3\xA9\xE2\x82\xAC",
      "a\xC3\xA9\xE2\x82\xAC",  // 8, 9
      text,
      text,  // 10, 11
  };
  for (std::size_t budget = 0; budget < expected.size(); ++budget) {
    EXPECT_EQ(truncate_to_bytes(text, budget), expected[budget]) << budget;
  }
}

TEST(TruncateToBytes, BudgetSmallerThanTheFirstCharacterLeavesNothing) {
  EXPECT_EQ(truncate_to_bytes("\xF0\x9F\x98\x80", 3), "");
  EXPECT_EQ(truncate_to_bytes("\xE2\x82\xAC", 1), "");
  EXPECT_EQ(truncate_to_bytes("\xE2\x82\xAC", 0), "");
  EXPECT_EQ(truncate_to_bytes("", 0), "");
  // Ill-formed bytes are characters of their own and may be kept.
  EXPECT_EQ(truncate_to_bytes("\x80\x80\x80\x80\x80", 3), "\x80\x80\x80");
}

TEST(FirstCharacters, CountsCharactersNotBytes) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  const std::vector<std::size_t> bytes_for_count = {0, 1, 3, 6, 10, 10};
  for (std::size_t n = 0; n < bytes_for_count.size(); ++n) {
    EXPECT_EQ(first_characters(text, n), text.substr(0, bytes_for_count[n])) << n;
  }
  // An ill-formed run counts as one character, as a replacement would.
  EXPECT_EQ(first_characters("\xE2\x82z", 1), "\xE2\x82");
  EXPECT_EQ(first_characters("\x80\x80z", 2), "\x80\x80");
}

// On random bytes, stepping back from any position lands where decoding from
// the start begins that character, and a cut never ends inside one.
TEST(Boundaries, AgreeWithDecodingFromTheStart) {
  std::mt19937 rng(5);
  const char* pieces[] = {"a",    "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xED\xA0\x80",
                          "\x80", "\xE2\x82", "\xF4\x90"};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int n = static_cast<int>(rng() % 10); n > 0; --n) {
      text += rng() % 4 == 0 ? std::string(1, static_cast<char>(rng())) : std::string(pieces[rng() % 8]);
    }
    std::vector<std::size_t> owner(text.size());
    std::vector<bool> boundary(text.size() + 1, false);
    for (const Character& c : Characters(text, Surrogates::Allow)) {
      boundary[c.offset] = true;
      for (std::size_t k = 0; k < c.decoded.length; ++k) owner[c.offset + k] = c.offset;
    }
    boundary[text.size()] = true;
    for (std::size_t pos = 0; pos < text.size(); ++pos) ASSERT_EQ(character_start(text, pos), owner[pos]) << pos;
    const bool strict = is_valid_utf8(text, Surrogates::Reject);
    const bool lax = is_valid_utf8(text, Surrogates::Allow);
    for (std::size_t budget = 0; budget <= text.size() + 1; ++budget) {
      const std::string_view cut = truncate_to_bytes(text, budget);
      ASSERT_LE(cut.size(), budget);
      ASSERT_TRUE(boundary[cut.size()]);
      // The longest such cut: the next boundary is past the budget.
      std::size_t next = cut.size() + 1;
      while (next <= text.size() && !boundary[next]) ++next;
      ASSERT_TRUE(cut.size() == text.size() || next > budget);
      ASSERT_TRUE(!strict || is_valid_utf8(cut, Surrogates::Reject));
      ASSERT_TRUE(!lax || is_valid_utf8(cut, Surrogates::Allow));
    }
  }
}

}  // namespace
}  // namespace unicode
