// PNG files as written here: signature, IHDR, the image data as one zlib
// stream cut into IDAT chunks at strip boundaries, IEND; no interlacing,
// one filter for every row.
//
// Time: a colour page at 300 dpi is 26 MB of samples, and deflating them is
// nearly all the work, so rows are cut into strips of about a megabyte that
// are filtered and deflated on all cores (zlib_strips.h). Each strip asks for
// the row above its first one again, so filtering needs nothing from another
// thread.
#include "image_codec/core.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "image_codec/zlib_strips.h"

namespace image_codec {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Uncompressed bytes per strip: large enough that the lost history at each
// boundary costs nothing measurable, small enough that two cores share a
// page evenly.
constexpr std::size_t kStripBytes = std::size_t{1} << 20;

// PNG caps lengths and sizes at 2^31 - 1.
constexpr std::uint32_t kPngMax = 0x7fffffffu;

void put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_chunk(Bytes& out, const char (&type)[5], const std::uint8_t* data, std::size_t length) {
  put32(out, static_cast<std::uint32_t>(length));
  const std::size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  if (length > 0) out.insert(out.end(), data, data + length);
  put32(out, static_cast<std::uint32_t>(crc32_z(0, out.data() + at, length + 4)));
}

std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Writes the filter byte and the filtered row into `out` (n + 1 bytes).
// `prior` is the unfiltered row above (zeros above the first row); `bpp` the
// bytes of one whole pixel.
void filter_row(PngFilter filter, const std::uint8_t* raw, const std::uint8_t* prior, std::size_t n, std::size_t bpp,
                std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(filter);
  std::uint8_t* o = out + 1;
  switch (filter) {
    case PngFilter::None: std::memcpy(o, raw, n); return;
    case PngFilter::Sub:
      for (std::size_t i = 0; i < n; ++i) o[i] = static_cast<std::uint8_t>(raw[i] - (i >= bpp ? raw[i - bpp] : 0));
      return;
    case PngFilter::Up:
      for (std::size_t i = 0; i < n; ++i) o[i] = static_cast<std::uint8_t>(raw[i] - prior[i]);
      return;
    case PngFilter::Average:
      for (std::size_t i = 0; i < n; ++i) {
        const unsigned left = i >= bpp ? raw[i - bpp] : 0;
        o[i] = static_cast<std::uint8_t>(raw[i] - ((left + prior[i]) >> 1));
      }
      return;
    case PngFilter::Paeth:
      for (std::size_t i = 0; i < n; ++i) {
        const int a = i >= bpp ? raw[i - bpp] : 0, c = i >= bpp ? prior[i - bpp] : 0;
        o[i] = static_cast<std::uint8_t>(raw[i] - paeth(a, prior[i], c));
      }
      return;
  }
}

std::string check_layout(const PngRows& rows) {
  const bool depth_ok =
      rows.colour == PngColour::Grey ? rows.depth == 1 || rows.depth == 8 || rows.depth == 16 : rows.depth == 8;
  if (!depth_ok) return "unsupported sample depth for PNG";
  if (rows.width == 0 || rows.height == 0 || rows.width > kPngMax || rows.height > kPngMax)
    return "image size not possible in PNG";
  return {};
}

int zlib_strategy(PngMatching matching) {
  switch (matching) {
    case PngMatching::Full: return Z_DEFAULT_STRATEGY;
    case PngMatching::Runs: return Z_RLE;
    case PngMatching::None: return Z_HUFFMAN_ONLY;
  }
  return Z_DEFAULT_STRATEGY;
}

std::size_t samples_per_pixel(PngColour colour) {
  switch (colour) {
    case PngColour::Grey: return 1;
    case PngColour::Rgb: return 3;
    case PngColour::Rgba: return 4;
  }
  return 1;
}

}  // namespace

std::size_t png_row_bytes(const PngRows& rows) {
  return (std::size_t{rows.width} * samples_per_pixel(rows.colour) * rows.depth + 7) / 8;
}

namespace detail {

Encoded png_of_rows(const PngRows& rows, const PngRowWriter& row, const PngOptions& options) {
  if (std::string error = check_layout(rows); !error.empty()) return {{}, std::move(error)};
  if (options.level < 0 || options.level > 9) return {{}, "PNG compression level outside 0..9"};

  const std::size_t n = png_row_bytes(rows);
  const std::size_t bpp = std::max<std::size_t>(1, samples_per_pixel(rows.colour) * rows.depth / 8);
  // Filters predict whole samples; below 8 bits they only scramble the bits.
  const PngFilter filter = rows.depth < 8 ? PngFilter::None : options.filter;
  const std::size_t rows_per_strip = std::max<std::size_t>(1, kStripBytes / (n + 1));
  const std::size_t strips = (rows.height + rows_per_strip - 1) / rows_per_strip;

  const auto strip = [&](std::size_t index, const StripSink& sink) {
    const auto first = static_cast<std::uint32_t>(index * rows_per_strip);
    const auto end = static_cast<std::uint32_t>(std::min<std::size_t>(rows.height, first + rows_per_strip));
    Bytes prior(n, 0), raw(n), filtered(n + 1);
    if (first > 0 && filter != PngFilter::None && filter != PngFilter::Sub) row(first - 1, prior.data());
    for (std::uint32_t y = first; y < end; ++y) {
      row(y, raw.data());
      filter_row(filter, raw.data(), prior.data(), n, bpp, filtered.data());
      sink(filtered);
      std::swap(prior, raw);
    }
  };
  Strips stream = zlib_in_strips(strips, options.level, zlib_strategy(options.matching), options.threads, strip);
  if (!stream.error.empty()) return {{}, "PNG: " + stream.error};

  std::size_t total = 8 + 25 + 12;
  for (const Bytes& piece : stream.pieces) {
    if (piece.size() > kPngMax) return {{}, "PNG: a compressed strip is too large"};
    total += piece.size() + 12;
  }
  Bytes out;
  out.reserve(total);
  out.insert(out.end(), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
  Bytes ihdr;
  put32(ihdr, rows.width);
  put32(ihdr, rows.height);
  ihdr.insert(ihdr.end(), {rows.depth, static_cast<std::uint8_t>(rows.colour), 0 /* deflate */, 0 /* per-row filters */,
                           0 /* not interlaced */});
  put_chunk(out, "IHDR", ihdr.data(), ihdr.size());
  for (const Bytes& piece : stream.pieces) put_chunk(out, "IDAT", piece.data(), piece.size());
  put_chunk(out, "IEND", nullptr, 0);
  return {std::move(out), {}};
}

Encoded png_of_image(const Image& image, const PngOptions& options) {
  const std::size_t size = image.expected_size();
  if (size == 0 || image.pixels.size() != size) return {{}, "PNG: the pixel buffer does not match the image size"};
  const std::uint8_t* pixels = image.pixels.data();
  bool opaque = image.channels == Channels::Rgba8;
  for (std::size_t i = 3; opaque && i < size; i += 4) opaque = pixels[i] == 255;

  if (image.channels == Channels::Rgba8 && opaque) {
    const std::size_t stride = std::size_t{image.width} * 4;
    const auto drop_alpha = [&](std::uint32_t y, std::uint8_t* out) {
      const std::uint8_t* in = pixels + y * stride;
      for (std::uint32_t x = 0; x < image.width; ++x, in += 4, out += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
      }
    };
    return png_of_rows({image.width, image.height, PngColour::Rgb, 8}, drop_alpha, options);
  }
  const PngColour colour = image.channels == Channels::Grey8  ? PngColour::Grey
                           : image.channels == Channels::Rgb8 ? PngColour::Rgb
                                                              : PngColour::Rgba;
  const std::size_t stride = std::size_t{image.width} * channel_count(image.channels);
  const auto copy = [&](std::uint32_t y, std::uint8_t* out) { std::memcpy(out, pixels + y * stride, stride); };
  return png_of_rows({image.width, image.height, colour, 8}, copy, options);
}

}  // namespace detail
}  // namespace image_codec
