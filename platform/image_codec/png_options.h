// The layouts and options of PNG encoding, free of <expected> for the same
// reason as decode_options.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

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

// The defaults were measured on A4 pages at 300 dpi (the codec benchmark):
// on the up-filtered rows of a noisy scan, runs-only matching takes about
// 60% of the time of zlib's fastest full search and makes a file 12%
// smaller; on clean black text on white it comes within 15% of level 6's
// size in less than half the time. The rows are then compressed on all
// cores.
struct PngOptions {
  int level = 6;  // zlib level 0 (stored) .. 9; little effect with Runs
  PngMatching matching = PngMatching::Runs;
  PngFilter filter = PngFilter::Up;  // ignored below 8 bits per sample, where rows are left as they are
  unsigned threads = 0;              // 0: one per core; the bytes are the same for any number
};

// Bytes in one row of samples, without PNG's filter byte.
std::size_t png_row_bytes(const PngRows& rows);

// Fills `out` (png_row_bytes long) with row y in PNG's own sample order: most
// significant bit first with 1 = white at 1 bit, 16-bit samples big-endian.
// Called from several threads at once and possibly more than once per row.
using PngRowWriter = std::function<void(std::uint32_t y, std::uint8_t* out)>;

}  // namespace image_codec
