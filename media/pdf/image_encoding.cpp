// Image encodings.
//
// Compact looks at every pixel first. Scanners deliver a grey page and a
// black-and-white page as RGB whose three samples agree, so the kind of a
// page shows in its pixels, whoever made it; an edited page keeps its kind.
//  - Black and white: one bit a pixel. CCITT group 4 is made for scanned
//    text (a clean A4 page at 300 dpi takes some 30-60 KB) and Flate over
//    PNG-filtered bits is sometimes smaller on drawings; both are cheap on a
//    megabyte of bits, so both are made and the smaller kept.
//  - Grey: one byte a pixel, kept exactly (Flate over PNG filters) unless
//    JPEG is less than 1 / kLosslessAllowance of that: a clean page keeps
//    every level, while a page full of scanner noise, which Flate cannot
//    shrink, goes to JPEG like a colour page.
//  - Colour: JPEG at the given quality, chroma at half resolution both ways,
//    which costs coloured text nothing visible at 100 % zoom (the luma
//    carries the edges). JPEG cannot describe a side longer than 65,535
//    pixels; such a page is kept exactly through Flate over PNG filters.
// Every conversion happens in place in the page's own pixel buffer, so a
// page costs its RGB and its encoded form, nothing more.
#include "pdf/image_encoding.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pdf/fax.h"
#include "pdf/jpeg.h"
#include "pdf/number.h"

namespace pdf {
namespace {

constexpr double kLosslessAllowance = 1.5;

std::string image_head(std::uint32_t width, std::uint32_t height, std::string_view colour_space, int bits) {
  std::string s = " /Type /XObject /Subtype /Image /Width ";
  append_integer(s, width);
  s += " /Height ";
  append_integer(s, height);
  s += " /ColorSpace /";
  s += colour_space;
  s += " /BitsPerComponent ";
  append_integer(s, static_cast<std::uint64_t>(bits));
  return s;
}

EncodedImage owning(std::string entries, std::vector<std::uint8_t> bytes) {
  EncodedImage e;
  e.entries = std::move(entries);
  e.bytes = std::move(bytes);
  e.data = e.bytes;
  return e;
}

// `samples` through the compressor into a buffer of its bound; empty when it fails.
EncodedImage compressed(std::span<const std::uint8_t> samples, const Compressor& compressor) {
  EncodedImage e;
  const std::size_t capacity = compressor.bound(samples.size());
  // Left uninitialised: pages of it that the compressor does not reach are
  // never touched and cost no memory.
  e.buffer = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  const std::size_t written = compressor.compress(samples, {e.buffer.get(), capacity});
  if (written == 0 || written > capacity) return {};
  e.data = {e.buffer.get(), written};
  return e;
}

// `samples` PNG-filtered and compressed, with the parameters a reader needs
// to undo the filters; uncompressed and unfiltered when the compressor fails.
EncodedImage flate_with_predictor(std::vector<std::uint8_t> samples, std::uint32_t width, std::uint32_t height,
                                  std::string_view colour_space, int colours, int bits, const Compressor& compressor) {
  const std::size_t row = (std::size_t{width} * static_cast<std::size_t>(colours * bits) + 7) / 8;
  const std::size_t pixel = std::max<std::size_t>(1, static_cast<std::size_t>(colours * bits) / 8);
  std::string head = image_head(width, height, colour_space, bits);
  EncodedImage e;
  {
    const std::vector<std::uint8_t> filtered = png_filtered(samples, row, pixel);
    e = compressed(filtered, compressor);
  }
  if (e.data.empty()) return owning(std::move(head), std::move(samples));
  e.entries = std::move(head);
  e.entries += " /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors ";
  append_integer(e.entries, static_cast<std::uint64_t>(colours));
  e.entries += " /BitsPerComponent ";
  append_integer(e.entries, static_cast<std::uint64_t>(bits));
  e.entries += " /Columns ";
  append_integer(e.entries, width);
  e.entries += " >>";
  return e;
}

EncodedImage jpeg_image(std::vector<std::uint8_t> jpeg, std::uint32_t width, std::uint32_t height,
                        std::string_view colour_space) {
  return owning(image_head(width, height, colour_space, 8) + " /Filter /DCTDecode", std::move(jpeg));
}

// RGB whose samples agree, made one byte a pixel in the same buffer.
void to_grey(std::vector<std::uint8_t>& rgb) {
  const std::size_t n = rgb.size() / 3;
  for (std::size_t i = 0; i < n; ++i) rgb[i] = rgb[3 * i];
  rgb.resize(n);
  rgb.shrink_to_fit();
}

// Grey that is only 0 and 255 as bits, 8 a byte from the high bit, a set
// bit black; rows padded with clear bits to a whole byte.
std::vector<std::uint8_t> black_bits(std::span<const std::uint8_t> grey, std::uint32_t width, std::uint32_t height) {
  const std::size_t row = (std::size_t{width} + 7) / 8;
  std::vector<std::uint8_t> bits(row * height, 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* in = grey.data() + std::size_t{y} * width;
    std::uint8_t* out = bits.data() + row * y;
    for (std::uint32_t x = 0; x < width; ++x) {
      if (in[x] == 0) out[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
  }
  return bits;
}

EncodedImage bilevel_image(std::vector<std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
                           const Compressor& compressor) {
  to_grey(rgb);
  std::vector<std::uint8_t> bits = black_bits(rgb, width, height);
  rgb = {};
  std::vector<std::uint8_t> fax;
  encode_group4(bits, width, height, fax);
  // A set bit is white in a 1-bit DeviceGray image.
  for (std::uint8_t& b : bits) b = static_cast<std::uint8_t>(~b);
  EncodedImage flate = flate_with_predictor(std::move(bits), width, height, "DeviceGray", 1, 1, compressor);
  if (fax.empty() || fax.size() >= flate.data.size()) return flate;
  std::string entries = image_head(width, height, "DeviceGray", 1);
  entries += " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns ";
  append_integer(entries, width);
  entries += " /Rows ";
  append_integer(entries, height);
  entries += " >>";
  return owning(std::move(entries), std::move(fax));
}

EncodedImage grey_image(std::vector<std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
                        const Compressor& compressor, int quality) {
  to_grey(rgb);
  std::vector<std::uint8_t> jpeg;
  encode_jpeg(rgb, width, height, 1, quality, jpeg);
  EncodedImage exact = flate_with_predictor(std::move(rgb), width, height, "DeviceGray", 1, 8, compressor);
  if (jpeg.empty() || static_cast<double>(exact.data.size()) <= kLosslessAllowance * static_cast<double>(jpeg.size()))
    return exact;
  return jpeg_image(std::move(jpeg), width, height, "DeviceGray");
}

EncodedImage colour_image(std::vector<std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
                          const Compressor& compressor, int quality) {
  std::vector<std::uint8_t> jpeg;
  if (encode_jpeg(rgb, width, height, 3, quality, jpeg)) return jpeg_image(std::move(jpeg), width, height, "DeviceRGB");
  return flate_with_predictor(std::move(rgb), width, height, "DeviceRGB", 3, 8, compressor);
}

std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

PixelKind classify_rgb(std::span<const std::uint8_t> rgb) {
  bool bilevel = true;
  for (std::size_t i = 0; i + 3 <= rgb.size(); i += 3) {
    const std::uint8_t v = rgb[i];
    if (rgb[i + 1] != v || rgb[i + 2] != v) return PixelKind::Colour;
    bilevel = bilevel && (v == 0 || v == 255);
  }
  return bilevel ? PixelKind::Bilevel : PixelKind::Grey;
}

EncodedImage lossless_image(std::span<const std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
                            const Compressor& compressor, std::vector<std::uint8_t> owner) {
  std::string head = image_head(width, height, "DeviceRGB", 8);
  EncodedImage e = compressed(rgb, compressor);
  if (e.data.empty()) {
    // Keeping the pixels uncompressed beats a page that shows nothing.
    e.bytes = std::move(owner);  // the same buffer `rgb` points into, when it was made here
    e.data = rgb;
    e.entries = std::move(head);
    return e;
  }
  e.entries = std::move(head) + " /Filter /FlateDecode";
  return e;
}

EncodedImage compact_image(std::vector<std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
                           const Compressor& compressor, int jpeg_quality) {
  switch (classify_rgb(rgb)) {
    case PixelKind::Bilevel: return bilevel_image(std::move(rgb), width, height, compressor);
    case PixelKind::Grey: return grey_image(std::move(rgb), width, height, compressor, jpeg_quality);
    case PixelKind::Colour: break;
  }
  return colour_image(std::move(rgb), width, height, compressor, jpeg_quality);
}

std::vector<std::uint8_t> png_filtered(std::span<const std::uint8_t> samples, std::size_t row_bytes,
                                       std::size_t pixel_bytes) {
  if (row_bytes == 0) return {};
  const std::size_t rows = samples.size() / row_bytes;
  std::vector<std::uint8_t> out(rows * (row_bytes + 1));
  std::vector<std::uint8_t> candidate(row_bytes);
  const std::vector<std::uint8_t> zero_row(row_bytes, 0);
  for (std::size_t y = 0; y < rows; ++y) {
    const std::uint8_t* cur = samples.data() + y * row_bytes;
    const std::uint8_t* up = y > 0 ? cur - row_bytes : zero_row.data();
    std::uint8_t* dst = out.data() + y * (row_bytes + 1);
    std::uint64_t best_cost = ~std::uint64_t{0};
    for (std::uint8_t filter = 0; filter <= 4; ++filter) {
      std::uint64_t cost = 0;
      for (std::size_t i = 0; i < row_bytes; ++i) {
        const std::uint8_t left = i >= pixel_bytes ? cur[i - pixel_bytes] : 0;
        const std::uint8_t up_left = i >= pixel_bytes ? up[i - pixel_bytes] : 0;
        std::uint8_t predicted = 0;
        switch (filter) {
          case 0: predicted = 0; break;
          case 1: predicted = left; break;
          case 2: predicted = up[i]; break;
          case 3: predicted = static_cast<std::uint8_t>((left + up[i]) / 2); break;
          default: predicted = paeth(left, up[i], up_left); break;
        }
        const auto v = static_cast<std::uint8_t>(cur[i] - predicted);
        candidate[i] = v;
        // Small differences either way count as small.
        cost += v < 128 ? v : 256 - v;
      }
      if (cost < best_cost) {
        best_cost = cost;
        dst[0] = filter;
        std::memcpy(dst + 1, candidate.data(), row_bytes);
      }
    }
  }
  return out;
}

}  // namespace pdf
