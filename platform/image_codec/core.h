// The codec's work as plain structs, behind the std::expected functions of
// decode.h and png.h, and the per-format decoders. The fuzz target calls
// these, since its compiler's library has no std::expected.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image_codec/decode_options.h"
#include "image_codec/image.h"
#include "image_codec/png_options.h"

namespace image_codec::detail {

// An image, or a failure text (never empty) and no image.
struct Decoded {
  Image image;
  std::string error;

  // Implicit, so that a decoder simply returns its image.
  Decoded(Image decoded) : image(std::move(decoded)) {}
  static Decoded failure(std::string why) {
    Decoded d{Image{}};
    d.error = std::move(why);
    return d;
  }
  bool ok() const { return error.empty(); }
};

// A file's bytes, or a failure text and no bytes.
struct Encoded {
  std::vector<std::uint8_t> bytes;
  std::string error;
};

Decoded decode_file(std::span<const std::uint8_t> data, const DecodeOptions& options);
Encoded png_of_rows(const PngRows& rows, const PngRowWriter& row, const PngOptions& options);
Encoded png_of_image(const Image& image, const PngOptions& options);

// Each checks the size its header claims against the options before
// allocating pixels.
Decoded decode_png(std::span<const std::uint8_t> data, const DecodeOptions& options);
Decoded decode_jpeg(std::span<const std::uint8_t> data, const DecodeOptions& options);
Decoded decode_tiff(std::span<const std::uint8_t> data, const DecodeOptions& options);
Decoded decode_pnm(std::span<const std::uint8_t> data, const DecodeOptions& options);

// An empty string when width × height is acceptable, else the failure text.
std::string check_size(std::uint64_t width, std::uint64_t height, const DecodeOptions& options);

}  // namespace image_codec::detail
