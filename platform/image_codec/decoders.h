// The per-format decoders behind decode(); each checks the size its header
// claims against the options before allocating pixels.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "image_codec/decode.h"

namespace image_codec::detail {

using Decoded = std::expected<Image, std::string>;

Decoded decode_png(std::span<const std::uint8_t> data, const DecodeOptions& options);
Decoded decode_jpeg(std::span<const std::uint8_t> data, const DecodeOptions& options);
Decoded decode_tiff(std::span<const std::uint8_t> data, const DecodeOptions& options);
Decoded decode_pnm(std::span<const std::uint8_t> data, const DecodeOptions& options);

// An empty string when width × height is acceptable, else the failure text.
std::string check_size(std::uint64_t width, std::uint64_t height, const DecodeOptions& options);

}  // namespace image_codec::detail
