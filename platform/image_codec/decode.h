// Decoding image files from memory: the format is told by the bytes, never
// by a file name.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "image_codec/decode_options.h"
#include "image_codec/image.h"

namespace image_codec {

// The first image of the file, 8 bits per sample in the requested layout,
// upright: a JPEG's EXIF orientation is applied. Samples above 8 bits are
// reduced to 8; transparency is kept only in Rgba8; colour profiles and
// gamma are ignored. Fails with a short English message for an unknown
// format, a damaged or truncated file, or one over the size limit; safe on
// any thread, with no state shared between calls.
std::expected<Image, std::string> decode(std::span<const std::uint8_t> data, const DecodeOptions& options = {});

}  // namespace image_codec
