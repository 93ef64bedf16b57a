// The answer the preview helper sends its parent over a pipe: a 16-byte
// header (a mark, width, height, pixel format, each 32-bit little-endian)
// followed by width × height RGBA pixels. The parent believes none of it
// until the header has been checked against the size it asked for, so a
// helper that lies cannot make it allocate more than one preview's worth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "thumbnail/types.h"

namespace thumbnail::preview_answer {

inline constexpr std::size_t kHeaderBytes = 16;
inline constexpr std::uint32_t kMark = 0x31565050;  // "PPV1" as read little-endian
inline constexpr std::uint32_t kRgba8888 = 1;

struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t pixel_bytes = 0;
};

// The header and pixels of `image`.
std::vector<std::uint8_t> encode(const PreviewImage& image);

// The picture the header announces, or nothing when it is not an RGBA
// picture of 1 to `size` pixels a side.
std::optional<Header> read_header(std::span<const std::uint8_t> header, std::uint32_t size);

// A whole answer: a picture exactly as long as its header says, or a failure.
detail::Outcome parse(std::span<const std::uint8_t> answer, std::uint32_t size);

}  // namespace thumbnail::preview_answer
