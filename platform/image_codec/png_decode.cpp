// PNG through libspng: it decodes to 8-bit grey, RGB or RGBA from any PNG
// layout itself, and fails on a bad CRC or Adler-32 in the image data.
#include <spng.h>

#include <algorithm>
#include <memory>

#include "image_codec/core.h"

namespace image_codec::detail {
namespace {

struct ContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// Deflate turns at most 2 bits into 258 bytes, so no file of n bytes holds
// more than about 1032 × n bytes of image data. A header claiming more is
// lying, and is refused before its pixels are allocated.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// Ancillary chunks (text, profiles) are kept in memory, compressed ones
// inflated: bound them, since they are never used here.
constexpr std::size_t kChunkCacheLimit = std::size_t{8} << 20;

std::string spng_failure(int rc) { return std::string("PNG: ") + spng_strerror(rc); }

}  // namespace

Decoded decode_png(std::span<const std::uint8_t> data, const DecodeOptions& options) {
  std::unique_ptr<spng_ctx, ContextDeleter> ctx{spng_ctx_new(0)};
  if (!ctx) return Decoded::failure("PNG: out of memory");
  spng_set_chunk_limits(ctx.get(), std::min<std::size_t>(data.size(), 0x7fffffff), kChunkCacheLimit);
  if (int rc = spng_set_png_buffer(ctx.get(), data.data(), data.size())) return Decoded::failure(spng_failure(rc));
  spng_ihdr ihdr{};
  if (int rc = spng_get_ihdr(ctx.get(), &ihdr)) return Decoded::failure(spng_failure(rc));
  if (std::string error = check_size(ihdr.width, ihdr.height, options); !error.empty())
    return Decoded::failure("PNG: " + error);

  const unsigned samples = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR         ? 3
                           : ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? 4
                           : ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ? 2
                                                                                : 1;
  const std::uint64_t raw =
      std::uint64_t{ihdr.height} * ((std::uint64_t{ihdr.width} * samples * ihdr.bit_depth + 7) / 8 + 1);
  if (raw > data.size() * kMaxInflateRatio + 4096)
    return Decoded::failure("PNG: the file is far too short for the size its header claims");

  // Grey straight from libspng only for plain grey up to 8 bits; everything
  // else goes through RGB(A).
  int format = SPNG_FMT_RGBA8;
  Channels got = Channels::Rgba8;
  if (options.channels == Channels::Grey8 && ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE && ihdr.bit_depth <= 8) {
    format = SPNG_FMT_G8;
    got = Channels::Grey8;
  } else if (options.channels != Channels::Rgba8) {
    format = SPNG_FMT_RGB8;
    got = Channels::Rgb8;
  }
  std::size_t size = 0;
  if (int rc = spng_decoded_image_size(ctx.get(), format, &size)) return Decoded::failure(spng_failure(rc));
  Image image{ihdr.width, ihdr.height, got, {}};
  if (size != image.expected_size()) return Decoded::failure("PNG: unexpected decoded size");
  image.pixels.resize(size);
  const int flags = format == SPNG_FMT_RGBA8 ? SPNG_DECODE_TRNS : 0;
  if (int rc = spng_decode_image(ctx.get(), image.pixels.data(), size, format, flags))
    return Decoded::failure(spng_failure(rc));
  if (got != options.channels) return convert(image, options.channels);
  return image;
}

}  // namespace image_codec::detail
