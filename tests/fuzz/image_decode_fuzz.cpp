// libFuzzer target for the image decoder: any bytes must decode or fail
// without a crash or sanitizer report, and a decoded image must keep the
// promises below. The first byte picks the options; the limit on pixels is
// kept small so that each input runs fast. It calls the codec's core, whose
// results are plain structs: this compiler's library has no std::expected.
#include <cstddef>
#include <cstdint>
#include <span>

#include "image_codec/core.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

constexpr std::uint64_t kMaxPixels = 4'000'000;
constexpr std::uint64_t kRoundTripPixels = 65'536;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr image_codec::Channels layouts[] = {image_codec::Channels::Rgba8, image_codec::Channels::Rgb8,
                                                      image_codec::Channels::Grey8};
  const image_codec::DecodeOptions options{
      .channels = layouts[data[0] % 3], .fit_within = data[0] & 0x80 ? 64u : 0u, .max_pixels = kMaxPixels};
  const std::span<const std::uint8_t> file(data + 1, size - 1);

  const image_codec::detail::Decoded decoded = image_codec::detail::decode_file(file, options);
  if (!decoded.ok()) {
    require(decoded.image.pixels.empty());
    return 0;
  }
  const image_codec::Image& image = decoded.image;
  require(image.width > 0 && image.height > 0);
  require(std::uint64_t{image.width} * image.height <= kMaxPixels);
  require(image.channels == options.channels);
  require(image.pixels.size() == image.expected_size());
  require(image_codec::detect_format(file) != image_codec::Format::Unknown);

  // What was decoded survives the encoder unchanged.
  if (std::uint64_t{image.width} * image.height <= kRoundTripPixels) {
    const auto png = image_codec::detail::png_of_image(image, {.threads = 1});
    require(png.error.empty());
    const auto again = image_codec::detail::decode_file(png.bytes, {.channels = options.channels});
    require(again.ok() && again.image == image);
  }
  return 0;
}
