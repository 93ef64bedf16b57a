// How a page's pixels become an image XObject: Lossless's RGB through the
// compressor, and Compact's encoding chosen by what the pixels are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pdf/compressor.h"

namespace pdf {

// An image's dictionary entries after /Length, each beginning with a space,
// and its data, held in one of two ways.
struct EncodedImage {
  std::string entries;
  std::unique_ptr<std::uint8_t[]> buffer;  // compressor output, sized to its bound
  std::vector<std::uint8_t> bytes;         // or data made to measure
  std::span<const std::uint8_t> data;      // into either, or into the caller's pixels
};

// What the pixels of a page are, judged on every pixel: Bilevel when each
// is pure black or pure white, Grey when red, green and blue agree
// everywhere (as a grey or black-and-white scan decodes), else Colour.
enum class PixelKind : std::uint8_t { Colour, Grey, Bilevel };
PixelKind classify_rgb(std::span<const std::uint8_t> rgb);

// Lossless: `rgb` (width × height × 3) through `compressor`, or
// uncompressed when the compressor fails, as DeviceRGB. `owner` is the
// buffer `rgb` lies in when it was made for this image (kept for the
// uncompressed case), empty when `rgb` is the caller's.
EncodedImage lossless_image(std::span<const std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
                            const Compressor& compressor, std::vector<std::uint8_t> owner = {});

// Compact: `rgb` (taken, width × height × 3; turned into whatever the
// chosen encoding needs in place) as the encoding that suits its kind.
EncodedImage compact_image(std::vector<std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
                           const Compressor& compressor, int jpeg_quality);

// PNG's row filters ahead of Flate, as PDF's predictor 15 reads them: each
// row of `samples` (rows of `row_bytes`, `pixel_bytes` per pixel, at least
// 1) prefixed with the byte of the filter that leaves it smallest by the
// sum of absolute differences (the usual PNG heuristic).
std::vector<std::uint8_t> png_filtered(std::span<const std::uint8_t> samples, std::size_t row_bytes,
                                       std::size_t pixel_bytes);

}  // namespace pdf
