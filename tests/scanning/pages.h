// Small pages for the scanning tests: RGBA pixels that say where they came
// from, and encoded files made by Qt, independently of the program's codec.
#pragma once

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/scan_page.h"

namespace pagora::testing {

// Pixel (x, y) is (x mod 256, y mod 256, tag, 255), so a pixel read back
// tells where it was taken from.
inline std::vector<std::uint8_t> traced_pixels(std::uint32_t width, std::uint32_t height, std::uint8_t tag) {
  std::vector<std::uint8_t> px(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = px.data() + (std::size_t{y} * width + x) * 4;
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = tag;
      p[3] = 255;
    }
  }
  return px;
}

struct Rgba {
  std::uint8_t r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A pixel of the page as shown: the whole page for pages small enough to be
// their own picture, as every page made here is.
inline Rgba pixel_at(const ScanPage& page, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = page.picture.rgba->data() + (std::size_t{y} * page.picture.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Traced pixels as a PNG file, written by Qt.
inline std::vector<std::uint8_t> traced_png(std::uint32_t width, std::uint32_t height, std::uint8_t tag) {
  const auto px = traced_pixels(width, height, tag);
  const QImage image(px.data(), static_cast<int>(width), static_cast<int>(height), static_cast<int>(width) * 4,
                     QImage::Format_RGBA8888);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {bytes.begin(), bytes.end()};
}

// A page as a capture would deliver it: its file a PNG of traced pixels, and
// small enough (at most 1400 pixels a side) to be its own picture.
inline ScanPage traced_page(std::uint32_t width, std::uint32_t height, std::uint8_t tag,
                            std::string language = "English") {
  ScanPage page;
  page.status = "Recognized 2 words.";
  page.language = std::move(language);
  page.text = "page " + std::to_string(tag);
  page.encoded = std::make_shared<const std::vector<std::uint8_t>>(traced_png(width, height, tag));
  page.picture = {width, height, std::make_shared<const std::vector<std::uint8_t>>(traced_pixels(width, height, tag))};
  page.width = width;
  page.height = height;
  return page;
}

// An image file of a flat grey page in a format Qt writes ("PNG", "JPG").
inline std::vector<std::uint8_t> image_file(int width, int height, const char* format) {
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(QColor(200, 200, 190));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return {bytes.begin(), bytes.end()};
}

inline bool starts_with(const std::vector<std::uint8_t>& bytes, std::initializer_list<std::uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}
inline bool is_png(const std::vector<std::uint8_t>& b) { return starts_with(b, {0x89, 'P', 'N', 'G'}); }
inline bool is_jpeg(const std::vector<std::uint8_t>& b) { return starts_with(b, {0xFF, 0xD8, 0xFF}); }

}  // namespace pagora::testing
