// Decoding goes through the image codec, the one decoder of the program; Qt
// only does the last smooth step down to the preview's size.
#include "thumbnail/image_page.h"

#include <QImage>

#include "image_codec/core.h"
#include "thumbnail/picture.h"

namespace thumbnail {

using detail::Outcome;

Outcome image_page(const SourceFile& file, std::uint32_t size) {
  const Read read = file.all(kImageBytes);
  if (!read.error.empty()) return Outcome::failure(read.error);
  image_codec::DecodeOptions options;
  options.channels = image_codec::Channels::Rgba8;
  options.fit_within = size;
  options.max_pixels = kImagePixels;
  const auto decoded = image_codec::detail::decode_file(read.bytes, options);
  if (!decoded.ok()) return Outcome::failure(decoded.error);

  const auto& image = decoded.image;
  const QImage whole(image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height),
                     static_cast<qsizetype>(image.width) * 4, QImage::Format_RGBA8888);
  if (image.width <= size && image.height <= size) return {preview_from(whole), {}};
  const auto [width, height] = fit_within(image.width, image.height, size);
  return {preview_from(whole.scaled(static_cast<int>(width), static_cast<int>(height), Qt::IgnoreAspectRatio,
                                    Qt::SmoothTransformation)),
          {}};
}

}  // namespace thumbnail
