// Baseline JPEG through libjpeg-turbo, into memory: Compact's encoding of
// colour and grey scans.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pdf {

// The largest side JPEG can describe.
inline constexpr std::uint32_t kJpegMaxSide = 65535;

// Encodes `samples` (width × height × components bytes, rows from the top;
// components 1 for grey, 3 for RGB) at `quality` (1 to 100) with optimised
// Huffman tables and the usual 2 × 2 chroma subsampling. Answers false when
// the size is outside JPEG's limits or the library fails; `out` is then
// empty. Throws std::bad_alloc when memory runs out. Safe on any thread.
bool encode_jpeg(std::span<const std::uint8_t> samples, std::uint32_t width, std::uint32_t height, int components,
                 int quality, std::vector<std::uint8_t>& out);

}  // namespace pdf
