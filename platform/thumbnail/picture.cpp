// Fitting a page into the preview square and copying Qt's pixels out.
#include "thumbnail/picture.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace thumbnail {

// The longest side becomes size and the other keeps the aspect: for 300×150 and size 100, scale is
// 1/3, giving 100×50. A side that rounds to 0, such as 1000×1 giving 0.1, is clamped up to 1.
std::pair<std::uint32_t, std::uint32_t> fit_within(double width, double height, std::uint32_t size) {
  const double longest = std::max(width, height);
  const double scale = size / longest;
  const auto side = [&](double v) {
    return static_cast<std::uint32_t>(std::clamp(std::round(v * scale), 1.0, static_cast<double>(size)));
  };
  return {side(width), side(height)};
}

PreviewImage preview_from(const QImage& image) {
  // Converted first so that the bytes are straight R, G, B, A whatever the source format.
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  const auto width = static_cast<std::uint32_t>(rgba.width());
  const auto height = static_cast<std::uint32_t>(rgba.height());
  const std::size_t row_bytes = std::size_t{width} * 4;
  std::vector<std::uint8_t> pixels(row_bytes * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Copied one row at a time from each scanline's start, so the result is packed at exactly
    // width × 4 bytes a row.
    std::memcpy(pixels.data() + y * row_bytes, rgba.constScanLine(static_cast<int>(y)), row_bytes);
  }
  return {width, height, std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels))};
}

}  // namespace thumbnail
