// CCITT group 4 (T.6) through libtiff's encoder, into memory: Compact's
// encoding of black-and-white scans.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pdf {

// Encodes a bilevel image, packed 8 pixels a byte from the high bit, each
// row starting on a byte and padded with zero bits; a set bit is black.
// `out` receives the bare group 4 data, as a PDF CCITTFaxDecode filter with
// /K -1 reads it (rows not byte-aligned, no end-of-block), 0 meaning black
// once decoded. Answers false when libtiff fails (`out` empty then); throws
// std::bad_alloc when memory runs out. Safe on any thread.
bool encode_group4(std::span<const std::uint8_t> packed, std::uint32_t width, std::uint32_t height,
                   std::vector<std::uint8_t>& out);

}  // namespace pdf
