// Format detection and the choice of decoder.
#include "image_codec/decode_options.h"

#include <cstring>
#include <new>

#include "image_codec/core.h"

namespace image_codec {

Format detect_format(std::span<const std::uint8_t> d) {
  const auto starts = [&](std::initializer_list<std::uint8_t> sig) {
    return d.size() >= sig.size() && std::memcmp(d.data(), sig.begin(), sig.size()) == 0;
  };
  if (starts({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'})) return Format::Png;
  if (starts({0xff, 0xd8, 0xff})) return Format::Jpeg;
  // Classic TIFF (42) and BigTIFF (43), either byte order.
  if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42}) || starts({'I', 'I', 43, 0}) || starts({'M', 'M', 0, 43}))
    return Format::Tiff;
  // P1 .. P6 followed by white space.
  if (d.size() >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6' &&
      (d[2] == ' ' || d[2] == '\t' || d[2] == '\n' || d[2] == '\r' || d[2] == '\v' || d[2] == '\f'))
    return Format::Pnm;
  return Format::Unknown;
}

std::string_view format_name(Format format) {
  switch (format) {
    case Format::Png: return "PNG";
    case Format::Jpeg: return "JPEG";
    case Format::Tiff: return "TIFF";
    case Format::Pnm: return "PNM";
    case Format::Unknown: break;
  }
  return "unknown";
}

namespace detail {

Decoded decode_file(std::span<const std::uint8_t> data, const DecodeOptions& options) {
  if (data.empty()) return Decoded::failure("the image file is empty");
  try {
    switch (detect_format(data)) {
      case Format::Png: return decode_png(data, options);
      case Format::Jpeg: return decode_jpeg(data, options);
      case Format::Tiff: return decode_tiff(data, options);
      case Format::Pnm: return decode_pnm(data, options);
      case Format::Unknown: break;
    }
  } catch (const std::bad_alloc&) {
    // Within the pixel limit, but more than the machine has free right now.
    return Decoded::failure("not enough memory to decode the image");
  }
  return Decoded::failure("not an image format this program reads");
}

std::string check_size(std::uint64_t width, std::uint64_t height, const DecodeOptions& options) {
  if (width == 0 || height == 0) return "the image has no pixels";
  // Both sides fit in 32 bits wherever this is called, so the product cannot overflow.
  if (width * height > options.max_pixels)
    return "the image is too large (" + std::to_string(width) + " × " + std::to_string(height) + " pixels)";
  return {};
}

}  // namespace detail
}  // namespace image_codec
