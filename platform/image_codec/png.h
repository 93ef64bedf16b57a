// PNG encoding: decoded images, and raw sample rows such as a scanner's.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "image_codec/image.h"
#include "image_codec/png_options.h"

namespace image_codec {

// A PNG file of the rows. Fails on a layout PNG cannot hold or when
// compression fails; the message says which.
std::expected<std::vector<std::uint8_t>, std::string> encode_png_rows(const PngRows& rows, const PngRowWriter& row,
                                                                      const PngOptions& options = {});

// A PNG file of the image: grey, RGB, or RGBA when some pixel is not opaque
// (an alpha channel of 255 everywhere is left out). Fails when the pixel
// buffer does not match the size.
std::expected<std::vector<std::uint8_t>, std::string> encode_png(const Image& image, const PngOptions& options = {});

}  // namespace image_codec
