// The codec's interface: the plain results of core.h as std::expected.
#include "image_codec/core.h"
#include "image_codec/decode.h"
#include "image_codec/png.h"

namespace image_codec {

// Unwraps decode_file's Decoded: a non-empty error text becomes the unexpected value, otherwise
// the image is moved out. decode_file chooses the decoder by the file's leading bytes and turns a
// std::bad_alloc into a failure text.
std::expected<Image, std::string> decode(std::span<const std::uint8_t> data, const DecodeOptions& options) {
  detail::Decoded result = detail::decode_file(data, options);
  if (!result.ok()) return std::unexpected(std::move(result.error));
  return std::move(result.image);
}

std::expected<std::vector<std::uint8_t>, std::string> encode_png_rows(const PngRows& rows, const PngRowWriter& row,
                                                                      const PngOptions& options) {
  detail::Encoded result = detail::png_of_rows(rows, row, options);
  // Success is judged only by an empty error text: any text becomes the failure, whatever the
  // bytes hold.
  if (!result.error.empty()) return std::unexpected(std::move(result.error));
  return std::move(result.bytes);
}

// The same unwrapping as encode_png_rows, for a whole image passed to png_of_image.
std::expected<std::vector<std::uint8_t>, std::string> encode_png(const Image& image, const PngOptions& options) {
  detail::Encoded result = detail::png_of_image(image, options);
  if (!result.error.empty()) return std::unexpected(std::move(result.error));
  return std::move(result.bytes);
}

}  // namespace image_codec
