// Valid PDF documents of a chosen size, for saves that must leave either the
// old or the new document whole.
#pragma once

#include <cstdint>
#include <vector>

namespace posix_file_test {

// A PDF of `pages` A4 pages, each filling `rectangles` rectangles in colours
// drawn from `seed`, uncompressed (about 50 bytes per rectangle).
std::vector<std::uint8_t> make_pdf(int pages, int rectangles, unsigned seed);

}  // namespace posix_file_test
