// The EXIF block is a small TIFF file: a byte-order mark, 42, the offset of
// the first directory, then 12-byte entries of tag, type, count and value.
// Only IFD0's orientation entry (tag 0x0112, one SHORT) is read, with every
// offset checked against the segment.
#include "image_codec/orientation.h"

#include <cstring>

namespace image_codec::detail {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;

}  // namespace

std::uint16_t exif_orientation(std::span<const std::uint8_t> app1) {
  static constexpr std::uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
  // A payload that does not start with the Exif marker counts as upright.
  if (app1.size() < sizeof kExif || std::memcmp(app1.data(), kExif, sizeof kExif) != 0) return 1;
  const std::span<const std::uint8_t> tiff = app1.subspan(sizeof kExif);
  // The 8 bytes are the byte-order mark, 42, and the 32-bit offset of the first directory, all
  // read before any further bounds check.
  if (tiff.size() < 8) return 1;
  bool big_endian = false;
  if (tiff[0] == 'M' && tiff[1] == 'M') {
    big_endian = true;
  } else if (!(tiff[0] == 'I' && tiff[1] == 'I')) {
    return 1;
  }
  const auto u16 = [&](std::size_t at) -> std::uint16_t {
    return big_endian ? static_cast<std::uint16_t>(tiff[at] << 8 | tiff[at + 1])
                      : static_cast<std::uint16_t>(tiff[at + 1] << 8 | tiff[at]);
  };
  const auto u32 = [&](std::size_t at) -> std::uint32_t {
    return big_endian ? std::uint32_t{u16(at)} << 16 | u16(at + 2) : std::uint32_t{u16(at + 2)} << 16 | u16(at);
  };
  if (u16(2) != 42) return 1;
  const std::size_t ifd = u32(4);
  // The directory offset must lie inside the segment and leave room for its 2-byte entry count.
  if (ifd > tiff.size() || tiff.size() - ifd < 2) return 1;
  const std::size_t entries = u16(ifd);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t at = ifd + 2 + i * 12;
    // Every 12-byte entry is checked to end within the segment before it is read.
    if (at + 12 > tiff.size()) return 1;
    if (u16(at) != kOrientationTag) continue;
    // Anything other than one SHORT is treated as malformed, and the image is taken as upright.
    if (u16(at + 2) != kShortType || u32(at + 4) != 1) return 1;
    const std::uint16_t value = u16(at + 8);
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

// The function maps each output pixel back to its source pixel, so every output byte is written
// exactly once.
Image apply_orientation(Image image, std::uint16_t orientation) {
  if (orientation < 2 || orientation > 8 || image.pixels.size() != image.expected_size()) return image;
  const std::size_t w = image.width, h = image.height, n = channel_count(image.channels);
  // Values 5 to 8 transpose the picture, so the output width and height swap.
  const bool swaps = orientation >= 5;
  Image out{swaps ? image.height : image.width, swaps ? image.width : image.height, image.channels,
            std::vector<std::uint8_t>(image.pixels.size())};
  const std::size_t ow = out.width, oh = out.height;
  const std::uint8_t* in = image.pixels.data();
  std::uint8_t* o = out.pixels.data();
  for (std::size_t y = 0; y < oh; ++y) {
    for (std::size_t x = 0; x < ow; ++x, o += n) {
      std::size_t sx = x, sy = y;
      switch (orientation) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x, sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y, sy = x; break;
        // For 6, output (x, y) reads source (y, h − 1 − x). The output's top-left pixel therefore
        // comes from the source's bottom-left, which is a quarter turn clockwise.
        case 6: sx = y, sy = h - 1 - x; break;
        case 7: sx = w - 1 - y, sy = h - 1 - x; break;
        case 8: sx = w - 1 - y, sy = x; break;
        default: break;
      }
      std::memcpy(o, in + (sy * w + sx) * n, n);
    }
  }
  return out;
}

}  // namespace image_codec::detail
