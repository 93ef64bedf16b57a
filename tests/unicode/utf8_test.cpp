// The UTF-8 decoder: a table of named sequences under both surrogate
// policies, every code point encoded and decoded back, every short byte
// string counted against the number of characters it can hold.
#include "unicode/utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <ranges>
#include <string>
#include <vector>

namespace unicode {
namespace {

using Fault = Decoded::Fault;

// A plain bit-packing encoder that knows no rule, so it also writes surrogates.
std::string encode(char32_t c) {
  std::string out;
  const auto push = [&](std::uint32_t b) { out.push_back(static_cast<char>(b)); };
  // Each branch writes the lead byte's length marker, then six bits per continuation byte, highest
  // bits first. For U+20AC that gives 0xE0 | 0x2 = E2, 0x80 | 0x02 = 82 and 0x80 | 0x2C = AC.
  // Callers pass code points only up to 0x10FFFF, so the lead in the last branch is at most F4.
  if (c < 0x80) {
    push(c);
  } else if (c < 0x800) {
    push(0xC0 | (c >> 6));
    push(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    push(0xE0 | (c >> 12));
    push(0x80 | ((c >> 6) & 0x3F));
    push(0x80 | (c & 0x3F));
  } else {
    push(0xF0 | (c >> 18));
    push(0x80 | ((c >> 12) & 0x3F));
    push(0x80 | ((c >> 6) & 0x3F));
    push(0x80 | (c & 0x3F));
  }
  return out;
}

// One decoded character as a comparable value, so whole sequences can be checked with EXPECT_EQ.
struct Step {
  char32_t value;
  std::size_t length;
  Fault fault;
  bool operator==(const Step&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Step& s) {
  // Prints the value in hex, then switches the stream back to decimal for the length; the fault is
  // printed as its integer.
  return os << "{U+" << std::hex << static_cast<std::uint32_t>(s.value) << std::dec << ", " << s.length << ", "
            << static_cast<int>(s.fault) << "}";
}

// Flattens Characters over the text into Steps, in order.
std::vector<Step> steps(std::string_view text, Surrogates surrogates) {
  std::vector<Step> out;
  for (const Character& c : Characters(text, surrogates))
    out.push_back({c.decoded.value, c.decoded.length, c.decoded.fault});
  return out;
}

// Short names keep each table row on one line.
constexpr char32_t R = kReplacement;
constexpr Fault ok = Fault::None;
constexpr Fault bad = Fault::Invalid;
constexpr Fault cut = Fault::Truncated;

// allow is left empty when the policy makes no difference. The empty input has empty lists under
// both policies, so the shortcut still holds for it.
struct DecodeCase {
  const char* name;
  std::string input;
  std::vector<Step> reject;  // under Surrogates::Reject
  std::vector<Step> allow;   // under Surrogates::Allow; empty: the same as reject
};

// gtest prints a parameter through PrintTo, here by its name only.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, TakesEachCharacterOrIllFormedRun) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(steps(c.input, Surrogates::Reject), c.reject);
  EXPECT_EQ(steps(c.input, Surrogates::Allow), c.allow.empty() ? c.reject : c.allow);
}

// The last argument names each instance after its case, so names may use only letters, digits and
// underscores. A lead whose next byte is out of range (overlong, surrogate under Reject, above
// U+10FFFF) takes one byte, and each following byte then stands alone. A valid prefix cut by the
// end is one Truncated run, but cut by another byte it is one Invalid run. Under Reject, ED A0 at
// the end is two Invalid bytes; under Allow it is one Truncated run of two.
INSTANTIATE_TEST_SUITE_P(
    Table, Decode,
    ::testing::Values(
        DecodeCase{"ascii", "Az~", {{'A', 1, ok}, {'z', 1, ok}, {'~', 1, ok}}, {}},
        DecodeCase{"nul_and_delete", std::string("\0\x7F", 2), {{0, 1, ok}, {0x7F, 1, ok}}, {}},
        DecodeCase{"two_bytes_lowest_u0080", "\xC2\x80", {{0x80, 2, ok}}, {}},
        DecodeCase{"two_bytes_highest_u07ff", "\xDF\xBF", {{0x7FF, 2, ok}}, {}},
        DecodeCase{"three_bytes_lowest_u0800", "\xE0\xA0\x80", {{0x800, 3, ok}}, {}},
        DecodeCase{"three_bytes_highest_uffff", "\xEF\xBF\xBF", {{0xFFFF, 3, ok}}, {}},
        DecodeCase{"four_bytes_lowest_u10000", "\xF0\x90\x80\x80", {{0x10000, 4, ok}}, {}},
        DecodeCase{"four_bytes_highest_u10ffff", "\xF4\x8F\xBF\xBF", {{0x10FFFF, 4, ok}}, {}},
        DecodeCase{"mixed_lengths",
                   "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                   {{'a', 1, ok}, {0xE9, 2, ok}, {0x20AC, 3, ok}, {0x1F600, 4, ok}},
                   {}},
        DecodeCase{"overlong_two_bytes", "\xC0\x80\xC1\xBF", {{R, 1, bad}, {R, 1, bad}, {R, 1, bad}, {R, 1, bad}}, {}},
        DecodeCase{"overlong_three_bytes", "\xE0\x9F\xBF", {{R, 1, bad}, {R, 1, bad}, {R, 1, bad}}, {}},
        DecodeCase{"overlong_four_bytes", "\xF0\x8F\xBF\xBF", {{R, 1, bad}, {R, 1, bad}, {R, 1, bad}, {R, 1, bad}}, {}},
        DecodeCase{"last_before_surrogates_ud7ff", "\xED\x9F\xBF", {{0xD7FF, 3, ok}}, {}},
        DecodeCase{"first_after_surrogates_ue000", "\xEE\x80\x80", {{0xE000, 3, ok}}, {}},
        DecodeCase{"high_surrogate_ud800", "\xED\xA0\x80", {{R, 1, bad}, {R, 1, bad}, {R, 1, bad}}, {{0xD800, 3, ok}}},
        DecodeCase{"low_surrogate_udfff", "\xED\xBF\xBF", {{R, 1, bad}, {R, 1, bad}, {R, 1, bad}}, {{0xDFFF, 3, ok}}},
        DecodeCase{"surrogate_pair_as_two_halves",
                   "\xED\xA0\xBD\xED\xB8\x80",
                   {{R, 1, bad}, {R, 1, bad}, {R, 1, bad}, {R, 1, bad}, {R, 1, bad}, {R, 1, bad}},
                   {{0xD83D, 3, ok}, {0xDE00, 3, ok}}},
        DecodeCase{"truncated_surrogate_at_end", "\xED\xA0", {{R, 1, bad}, {R, 1, bad}}, {{R, 2, cut}}},
        DecodeCase{"above_u10ffff", "\xF4\x90\x80\x80", {{R, 1, bad}, {R, 1, bad}, {R, 1, bad}, {R, 1, bad}}, {}},
        DecodeCase{"lead_f5_and_above", "\xF5\x80\xFE\xFF", {{R, 1, bad}, {R, 1, bad}, {R, 1, bad}, {R, 1, bad}}, {}},
        DecodeCase{"truncated_two_bytes_at_end", "a\xC3", {{'a', 1, ok}, {R, 1, cut}}, {}},
        DecodeCase{"truncated_three_bytes_at_end", "\xE2\x82", {{R, 2, cut}}, {}},
        DecodeCase{"truncated_four_bytes_at_end", "\xF0\x9F\x98", {{R, 3, cut}}, {}},
        DecodeCase{"cut_short_before_ascii", "\xE2\x82z", {{R, 2, bad}, {'z', 1, ok}}, {}},
        DecodeCase{"cut_short_before_a_lead", "\xF0\x9F\xC3\xA9", {{R, 2, bad}, {0xE9, 2, ok}}, {}},
        DecodeCase{"stray_continuation_bytes", "\x80\xBFx", {{R, 1, bad}, {R, 1, bad}, {'x', 1, ok}}, {}},
        DecodeCase{"continuation_after_a_whole_character", "\xC3\xA9\xA9", {{0xE9, 2, ok}, {R, 1, bad}}, {}},
        DecodeCase{"empty", "", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Decoding at or past the end takes no bytes; at the end exactly, the fault is Truncated.
TEST(Decode, PastTheEndTakesNothing) {
  const Decoded d = decode("ab", 2, Surrogates::Reject);
  EXPECT_EQ(d.length, 0u);
  EXPECT_EQ(d.fault, Fault::Truncated);
  EXPECT_EQ(decode("ab", 7, Surrogates::Allow).length, 0u);
}

// Every code point written by the plain encoder reads back as itself; only
// the surrogates depend on the policy.
TEST(Decode, EveryCodePointRoundTrips) {
  // Runs over all 1,114,112 code points; `+c` promotes char32_t so that std::hex prints a number.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const std::string bytes = encode(c);
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    const Decoded allowed = decode(bytes, 0, Surrogates::Allow);
    ASSERT_TRUE(allowed.ok() && allowed.value == c && allowed.length == bytes.size()) << std::hex << +c;
    const Decoded strict = decode(bytes, 0, Surrogates::Reject);
    // Under Reject, exactly the surrogates U+D800..U+DFFF fail.
    ASSERT_EQ(strict.ok(), !surrogate) << std::hex << +c;
    if (!surrogate) {
      ASSERT_EQ(static_cast<std::uint32_t>(strict.value), static_cast<std::uint32_t>(c));
    }
    ASSERT_EQ(is_valid_utf8(bytes, Surrogates::Reject), !surrogate) << std::hex << +c;
  }
}

// Among all strings of two and three bytes, exactly the encodings of the
// code points of that length are valid: 1,920 of two bytes; 61,440 of three
// (U+0800..U+FFFF without the 2,048 surrogates) or 63,488 with them.
TEST(Decode, OnlyShortestFormsOfCodePointsAreValid) {
  // Only two-byte strings with a first byte of 0x80 or more are counted, since an ASCII first byte
  // would make two characters. The valid ones have leads C2..DF and one of 64 continuations: 30 ×
  // 64 = 1,920 = 0x800 − 0x80.
  std::size_t two = 0, three_strict = 0, three_allowed = 0;
  for (unsigned a = 0x80; a <= 0xFF; ++a) {
    for (unsigned b = 0; b <= 0xFF; ++b) {
      const std::string s{static_cast<char>(a), static_cast<char>(b)};
      two += is_valid_utf8(s, Surrogates::Reject);
      // No other two-byte prefix can start a valid three-byte character, so all 256 third bytes
      // are tried only here.
      if (a < 0xE0 || a > 0xEF || b < 0x80 || b > 0xBF) continue;
      for (unsigned c = 0; c <= 0xFF; ++c) {
        const std::string t{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
        three_strict += is_valid_utf8(t, Surrogates::Reject);
        three_allowed += is_valid_utf8(t, Surrogates::Allow);
      }
    }
  }
  EXPECT_EQ(two, 0x800u - 0x80u);
  // 0x10000 − 0x800 − 0x800 = 61,440 without surrogates, and 63,488 with them.
  EXPECT_EQ(three_strict, 0x10000u - 0x800u - 0x800u);
  EXPECT_EQ(three_allowed, 0x10000u - 0x800u);
}

// Empty text is valid under both policies; among these cases, only the lone encoded surrogate
// tells the policies apart.
TEST(IsValidUtf8, FollowsThePolicy) {
  const struct {
    std::string text;
    bool strict, allowed;
  } cases[] = {
      {"", true, true},
      {"plain ascii", true, true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true, true},
      {"lone \xED\xB0\x80 half", false, true},
      {"cut \xE2\x82", false, false},
      {"overlong \xC0\xAF", false, false},
      {"\xF4\x90\x80\x80", false, false},
      {"\x80", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.text, Surrogates::Reject), c.strict) << c.text;
    EXPECT_EQ(is_valid_utf8(c.text, Surrogates::Allow), c.allowed) << c.text;
  }
}

TEST(ReplaceInvalid, OneReplacementPerIllFormedRun) {
  const std::string r = "\xEF\xBF\xBD";
  // The cut-short E2 82 before z is one run and gives one replacement, and the stray 80 gives
  // another. Under Reject the encoded surrogate is three runs and so three replacements; under
  // Allow it is kept.
  EXPECT_EQ(replace_invalid("a\xE2\x82z\x80", Surrogates::Reject), "a" + r + "z" + r);
  EXPECT_EQ(replace_invalid("\xED\xA0\x80", Surrogates::Reject), r + r + r);
  EXPECT_EQ(replace_invalid("\xED\xA0\x80", Surrogates::Allow), "\xED\xA0\x80");
  // The NUL byte is a valid character and is kept; the explicit length keeps it in the string.
  EXPECT_EQ(replace_invalid(std::string("a\0b", 3), Surrogates::Reject), std::string("a\0b", 3));
}

// Random bytes: the characters cover the text without gap or overlap, the
// replaced text is valid, and valid text is returned unchanged.
TEST(Characters, CoverEveryByteOnce) {
  // Characters must be a forward range, so it can be walked more than once.
  static_assert(std::ranges::forward_range<Characters>);
  // A fixed seed gives every run the same texts. About one piece in three is a random byte; the
  // rest come from valid, surrogate and broken pieces.
  std::mt19937 rng(11);
  const char pieces[][5] = {"a",    "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xED\xA0\x80",
                            "\x80", "\xF4",     "\xC0"};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int n = static_cast<int>(rng() % 12); n > 0; --n) {
      text += rng() % 3 == 0 ? std::string(1, static_cast<char>(rng())) : std::string(pieces[rng() % 8]);
    }
    for (const Surrogates policy : {Surrogates::Reject, Surrogates::Allow}) {
      std::size_t next = 0;
      bool all_ok = true;
      for (const Character& c : Characters(text, policy)) {
        // Each character must start where the previous one ended, so `next` equalling the size
        // after the loop shows that every byte is covered exactly once.
        ASSERT_EQ(c.offset, next);
        ASSERT_GE(c.decoded.length, 1u);
        ASSERT_LE(c.decoded.length, 4u);
        // Only the last character can be cut short by the end.
        ASSERT_TRUE(c.decoded.fault != Fault::Truncated || c.offset + c.decoded.length == text.size());
        all_ok = all_ok && c.decoded.ok();
        next += c.decoded.length;
      }
      ASSERT_EQ(next, text.size());
      // The text is valid exactly when every character decoded without a fault.
      ASSERT_EQ(is_valid_utf8(text, policy), all_ok);
      const std::string replaced = replace_invalid(text, policy);
      // Replacement must always yield valid text under the same policy, and valid text must come
      // back unchanged.
      ASSERT_TRUE(is_valid_utf8(replaced, policy));
      if (all_ok) {
        ASSERT_EQ(replaced, text);
      }
    }
  }
}

}  // namespace
}  // namespace unicode
