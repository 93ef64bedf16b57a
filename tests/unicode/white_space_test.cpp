// Unicode white space: the property over all code points, and trimming
// UTF-8 text that may be ill-formed.
#include "unicode/white_space.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace unicode {
namespace {

// Every code point is tested, so a code point outside the list that is reported as white space
// fails too. found reaching 25 confirms that the 25 entries are distinct.
TEST(WhiteSpace, ExactlyTheTwentyFiveCodePointsOfTheProperty) {
  constexpr std::array<char32_t, 25> listed = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                                               0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                               0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  std::size_t found = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const bool in_list = std::find(listed.begin(), listed.end(), c) != listed.end();
    ASSERT_EQ(is_white_space(c), in_list) << std::hex << static_cast<std::uint32_t>(c);
    found += in_list;
  }
  EXPECT_EQ(found, listed.size());
}

// white_space_length gives the byte length of a white-space character starting at pos. It gives 0
// for any other character, for a sequence cut short, and at the end of the text.
TEST(WhiteSpace, LengthOfTheCharacterAtAPosition) {
  const struct {
    std::string text;
    std::size_t pos, length;
  } cases[] = {
      {" x", 0, 1},
      {"x\t", 1, 1},
      {"\xC2\x85", 0, 2},  // next line
      {"\xC2\xA0", 0, 2},
      {"\xE1\x9A\x80", 0, 3},  // ogham space mark
      {"\xE3\x80\x80", 0, 3},  // ideographic space
      {"\xE2\x80\x8B", 0, 0},  // zero-width space is not white space
      {"\xE2\x80", 0, 0},      // cut short: not white space
      {"\xC2", 0, 0},
      {"x", 0, 0},
      {"x", 1, 0},  // at the end
  };
  for (const auto& c : cases) EXPECT_EQ(white_space_length(c.text, c.pos), c.length) << c.text << " at " << c.pos;
}

// Only whole, well-formed white-space characters are removed. A lone C2 at the end is not a cut
// no-break space. In "x\xA0 " the A0 is a stray byte, not part of a space, so only the final space
// goes.
TEST(Trim, RemovesWhiteSpaceOnlyAtTheEnds) {
  const struct {
    const char* name;
    std::string text, start, end, both;
  } cases[] = {
      {"ascii", " \t\r\n x y \n", "x y \n", " \t\r\n x y", "x y"},
      {"unicode spaces", "\xE3\x80\x80x\xC2\xA0", "x\xC2\xA0", "\xE3\x80\x80x", "x"},
      {"all white space", " \xE2\x80\xA8\xC2\xA0 ", "", "", ""},
      {"empty", "", "", "", ""},
      {"zero-width space stays", "\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B",
       "\xE2\x80\x8Bx\xE2\x80\x8B"},
      {"ill-formed byte is not space", "\xFF ", "\xFF ", "\xFF", "\xFF"},
      {"stray continuation after space", " \x80", "\x80", " \x80", "\x80"},
      {"cut no-break space at the end", "x \xC2", "x \xC2", "x \xC2", "x \xC2"},
      {"continuation byte before a space", "x\xA0 ", "x\xA0 ", "x\xA0", "x\xA0"},
      {"encoded surrogate", "\xED\xA0\x80 ", "\xED\xA0\x80 ", "\xED\xA0\x80", "\xED\xA0\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim_start(c.text), c.start) << c.name;
    EXPECT_EQ(trim_end(c.text), c.end) << c.name;
    EXPECT_EQ(trim(c.text), c.both) << c.name;
  }
}

}  // namespace
}  // namespace unicode
