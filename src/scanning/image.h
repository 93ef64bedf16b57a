// The page images the scanning code decodes and encodes: 8-bit RGBA in,
// encoded files out, through the program's image codec.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "model/scan_page.h"

namespace pagora::scanning {

// Rows from the top, 4 bytes per pixel (R, G, B, A), no padding.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// PNG, JPEG (turned upright), TIFF or PNM, told by the bytes themselves.
// Fails with the codec's message.
std::expected<RgbaImage, std::string> decode_rgba(std::span<const std::uint8_t> file);

// A PNG file at the codec's default settings. Fails with the codec's message.
std::expected<std::vector<std::uint8_t>, std::string> encode_png(const RgbaImage& image);

// The longest side of a page's picture for the screen, in pixels: a window's
// page view at twice its size, well under a page's own pixels.
inline constexpr std::uint32_t kPictureSide = 1400;

// The page's picture for the screen, made from its whole pixels.
PagePicture picture_of(const RgbaImage& whole);

// The page's whole pixels, decoded from its file. Fails when the file does
// not decode, or not to the page's size.
std::expected<RgbaImage, std::string> page_pixels(const ScanPage& page);

}  // namespace pagora::scanning
