// Page images through the program's image codec.
#include "scanning/image.h"

#include <algorithm>
#include <cstring>

#include "image_codec/decode.h"
#include "image_codec/image.h"
#include "image_codec/png.h"

namespace pagora::scanning {

std::expected<RgbaImage, std::string> decode_rgba(std::span<const std::uint8_t> file) {
  auto image = image_codec::decode(file, {.channels = image_codec::Channels::Rgba8});
  if (!image) return std::unexpected(std::move(image.error()));
  return RgbaImage{image->width, image->height, std::move(image->pixels)};
}

std::expected<std::vector<std::uint8_t>, std::string> encode_png(const RgbaImage& image) {
  const std::size_t row = std::size_t{image.width} * 4;
  if (image.width == 0 || image.height == 0 || image.pixels.size() != row * image.height) {
    return std::unexpected("the pixels do not match the image size");
  }
  // Rows are handed over one at a time rather than as a copied image. An
  // opaque page, which every scan is, is written as RGB, as the codec writes
  // any image whose alpha is 255 throughout.
  bool opaque = true;
  for (std::size_t i = 3; opaque && i < image.pixels.size(); i += 4) opaque = image.pixels[i] == 255;
  const image_codec::PngRows rows{image.width, image.height,
                                  opaque ? image_codec::PngColour::Rgb : image_codec::PngColour::Rgba, 8};
  return image_codec::encode_png_rows(rows, [&image, row, opaque](std::uint32_t y, std::uint8_t* out) {
    const std::uint8_t* in = image.pixels.data() + row * y;
    if (!opaque) {
      std::memcpy(out, in, row);
      return;
    }
    for (std::uint32_t x = 0; x < image.width; ++x, in += 4, out += 3) std::memcpy(out, in, 3);
  });
}

PagePicture picture_of(const RgbaImage& whole) {
  auto small =
      image_codec::shrink_to_fit(whole.pixels, whole.width, whole.height, image_codec::Channels::Rgba8, kPictureSide);
  return {small.width, small.height, std::make_shared<const std::vector<std::uint8_t>>(std::move(small.pixels))};
}

std::expected<RgbaImage, std::string> page_pixels(const ScanPage& page) {
  if (!page.encoded) return std::unexpected("the page has no image");
  auto image = decode_rgba(*page.encoded);
  if (!image) return std::unexpected(std::move(image.error()));
  if (image->width != page.width || image->height != page.height) {
    return std::unexpected("the page's image is not the page's size");
  }
  return image;
}

}  // namespace pagora::scanning
