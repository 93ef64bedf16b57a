// PNG encoding: decoded images, and raw sample rows such as a scanner's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "image_codec/image.h"

namespace image_codec {

enum class PngColour : std::uint8_t { Grey = 0, Rgb = 2, Rgba = 6 };

// The layout of rows handed to encode_png_rows.
struct PngRows {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PngColour colour = PngColour::Grey;
  std::uint8_t depth = 8;  // bits per sample: 1, 8 or 16 for Grey, 8 for Rgb and Rgba
};

// The per-row filter written before compression.
enum class PngFilter : std::uint8_t { None, Sub, Up, Average, Paeth };

// zlib's match finders: Full is its usual LZ77 search; Runs looks only for
// repeats of the byte before (zlib's Z_RLE); None codes every byte alone
// (Z_HUFFMAN_ONLY).
enum class PngMatching : std::uint8_t { Full, Runs, None };

// The defaults were measured on A4 scans (see the codec benchmark): on
// filtered rows of a noisy page, runs-only matching is faster than zlib's
// fastest full search and makes a smaller file, and on clean text it
// compresses about as well as level 6 in a third of the time.
struct PngOptions {
  int level = 6;                            // zlib level 0 (stored) .. 9; little effect with Runs
  PngMatching matching = PngMatching::Runs;
  PngFilter filter = PngFilter::Up;         // ignored below 8 bits per sample, where rows are left as they are
  unsigned threads = 0;                     // 0: one per core; the bytes are the same for any number
};

// Bytes in one row of samples, without PNG's filter byte.
std::size_t png_row_bytes(const PngRows& rows);

// Fills `out` (png_row_bytes long) with row y in PNG's own sample order: most
// significant bit first with 1 = white at 1 bit, 16-bit samples big-endian.
// Called from several threads at once and possibly more than once per row.
using PngRowWriter = std::function<void(std::uint32_t y, std::uint8_t* out)>;

// A PNG file of the rows. Fails on a layout PNG cannot hold or when
// compression fails; the message says which.
std::expected<std::vector<std::uint8_t>, std::string> encode_png_rows(const PngRows& rows, const PngRowWriter& row,
                                                                      const PngOptions& options = {});

// A PNG file of the image: grey, RGB, or RGBA when some pixel is not opaque
// (an alpha channel of 255 everywhere is left out). Fails when the pixel
// buffer does not match the size.
std::expected<std::vector<std::uint8_t>, std::string> encode_png(const Image& image, const PngOptions& options = {});

}  // namespace image_codec
