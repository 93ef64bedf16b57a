// The formats the decoder reads and the options of decoding. Kept free of
// <expected>, like everything the fuzz target compiles: the fuzzing
// compiler's library has no std::expected.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "image_codec/image.h"

namespace image_codec {

enum class Format : std::uint8_t { Unknown, Png, Jpeg, Tiff, Pnm };

// The format whose signature starts `data`; Unknown for anything else,
// including an empty buffer.
Format detect_format(std::span<const std::uint8_t> data);

// "PNG", "JPEG", "TIFF", "PNM" or "unknown", for messages.
std::string_view format_name(Format format);

// A Legal page (8.5 × 14 in) scanned at 600 dpi is 5100 × 8400, 42.8 million
// pixels; this leaves room for a scanner's overscan and equals the largest
// page the text recogniser accepts. As RGBA it is 240 MB, which a desktop
// can hold for a moment; anything larger is refused before allocating.
inline constexpr std::uint64_t kDefaultMaxPixels = 60'000'000;

struct DecodeOptions {
  Channels channels = Channels::Rgba8;  // the layout handed back
  // 0: full size. Otherwise the decoder may scale down while decoding (JPEG
  // only, in steps of 1/8) as long as the longer side stays >= fit_within;
  // it never scales up and other formats come back at full size.
  std::uint32_t fit_within = 0;
  // Files whose header claims more pixels than this are refused before any
  // pixel memory is allocated.
  std::uint64_t max_pixels = kDefaultMaxPixels;
};

}  // namespace image_codec
