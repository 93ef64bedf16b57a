// Small images and files for the codec tests, made with outside encoders
// where one exists (Qt for JPEG and TIFF, libjpeg for CMYK), so that the
// decoders are not only checked against this module's own encoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_codec/image.h"

namespace codec_test {

using Bytes = std::vector<std::uint8_t>;

// A w × h image whose every sample differs from its neighbours', so that a
// swapped row, column or channel shows.
image_codec::Image pattern(std::uint32_t w, std::uint32_t h, image_codec::Channels channels);

// A page-like image with sensor noise, large enough to span several strips.
image_codec::Image noisy_page(std::uint32_t w, std::uint32_t h);

// An image of four solid quadrants (red, green top; blue, white bottom),
// which survives JPEG's loss well enough to tell which way up it is.
image_codec::Image quadrants(std::uint32_t w, std::uint32_t h);

// The file Qt writes for `image` in `format` ("jpeg", "tiff", "png").
Bytes qt_file(const image_codec::Image& image, const char* format);

// `jpeg` with an APP1 EXIF segment holding `orientation` inserted after SOI,
// in little- or big-endian TIFF order.
Bytes with_exif_orientation(const Bytes& jpeg, std::uint16_t orientation, bool big_endian);

// A 2 × 1 Adobe CMYK JPEG (inks stored inverted, as Photoshop writes them)
// of pure red and pure blue.
Bytes adobe_cmyk_jpeg();

// A PNG signature and an IHDR chunk (with a correct CRC) for the given size,
// followed by `tail`.
Bytes png_header(std::uint32_t w, std::uint32_t h, const Bytes& tail = {});

Bytes bytes(const std::string& s);

}  // namespace codec_test
