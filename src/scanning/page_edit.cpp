// Rotation and crop of a page's whole RGBA pixels, then the PNG re-encode.
//
// Both run on the user-interface thread, so the pixel work is kept cheap: the
// turn walks the output in square tiles, so that reads down an input column
// stay within a few cache lines per tile instead of touching a new line for
// every pixel; the crop copies whole row spans.
#include "scanning/page_edit.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace pagora::scanning {

namespace {

constexpr std::string_view kAfterRotation = "Text recognition needs updating after rotation.";
constexpr std::string_view kAfterCrop = "Text recognition needs updating after cropping.";
constexpr std::uint32_t kTile = 64;  // pixels per side; 16 KiB of RGBA per tile

std::vector<std::uint8_t> turned_clockwise(const std::uint8_t* in, std::uint32_t width, std::uint32_t height) {
  const std::uint32_t out_width = height;
  const std::uint32_t out_height = width;
  std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
  for (std::uint32_t ty = 0; ty < out_height; ty += kTile) {
    const std::uint32_t y_end = std::min(ty + kTile, out_height);
    for (std::uint32_t tx = 0; tx < out_width; tx += kTile) {
      const std::uint32_t x_end = std::min(tx + kTile, out_width);
      for (std::uint32_t y = ty; y < y_end; ++y) {
        std::uint8_t* dst = out.data() + (std::size_t{y} * out_width + tx) * 4;
        for (std::uint32_t x = tx; x < x_end; ++x, dst += 4) {
          std::memcpy(dst, in + (std::size_t{height - 1 - x} * width + y) * 4, 4);
        }
      }
    }
  }
  return out;
}

// Stores the edited page once its PNG is made; a page whose PNG could not be
// made stays as it was.
std::expected<RgbaImage, std::string> store(ScanPage& page, RgbaImage edited, std::string_view status,
                                            const PngEncoder& encode) {
  auto png = encode(edited);
  if (!png) return std::unexpected(fmt::format("could not update the scanned page: {}", png.error()));
  page.width = edited.width;
  page.height = edited.height;
  page.picture = picture_of(edited);
  page.encoded = std::make_shared<const std::vector<std::uint8_t>>(std::move(*png));
  page.text.reset();
  page.words.reset();
  page.status = status;
  page.text_stale = true;
  page.recognizing = false;
  return edited;
}

// floor/ceil already applied; limited to 0 … 4294967295 before conversion.
std::uint64_t to_index(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint64_t>(v);
}

}  // namespace

bool holds_all_pixels(const SharedBytes& pixels, std::uint32_t width, std::uint32_t height) {
  std::size_t needed = 0;
  if (__builtin_mul_overflow(std::size_t{width}, std::size_t{height}, &needed)) return false;
  if (__builtin_mul_overflow(needed, std::size_t{4}, &needed)) return false;
  return pixels && pixels->size() >= needed;
}

bool is_whole_page(std::span<const std::uint8_t> whole, const ScanPage& page) {
  std::size_t needed = 0;
  if (__builtin_mul_overflow(std::size_t{page.width}, std::size_t{page.height}, &needed)) return false;
  if (__builtin_mul_overflow(needed, std::size_t{4}, &needed)) return false;
  return whole.size() >= needed;
}

std::expected<RgbaImage, std::string> rotate_right(ScanPage& page, std::span<const std::uint8_t> whole,
                                                   const PngEncoder& encode) {
  if (!is_whole_page(whole, page)) return std::unexpected(std::string(kIncompletePixels));
  RgbaImage turned{page.height, page.width, turned_clockwise(whole.data(), page.width, page.height)};
  return store(page, std::move(turned), kAfterRotation, encode);
}

std::expected<CropRect, std::string> crop_rect(const CropSelection& s, std::uint32_t width, std::uint32_t height) {
  const bool valid = std::isfinite(s.left) && std::isfinite(s.top) && std::isfinite(s.right) &&
                     std::isfinite(s.bottom) && s.bottom - s.top >= 0.05 && s.right - s.left >= 0.05 && s.left >= 0 &&
                     s.top >= 0 && s.right <= 1 && s.bottom <= 1;
  if (!valid) return std::unexpected(std::string(kInvalidCrop));
  const std::uint64_t w = width;
  const std::uint64_t h = height;
  const auto x0 = to_index(std::floor(std::min(s.left, 0.95) * static_cast<double>(w)));
  const auto y0 = to_index(std::floor(std::min(s.top, 0.95) * static_cast<double>(h)));
  const auto x1 = to_index(std::ceil(std::min(std::max(s.right, 0.05), 1.0) * static_cast<double>(w)));
  const auto y1 = to_index(std::ceil(std::min(std::max(s.bottom, 0.05), 1.0) * static_cast<double>(h)));
  // At least one pixel, never past the edge, and the origin inside the page.
  const auto extent = [](std::uint64_t from, std::uint64_t to, std::uint64_t size) {
    const std::uint64_t span = std::max<std::uint64_t>(to > from ? to - from : 0, 1);
    return std::min(span, from > size ? 0 : size - from);
  };
  std::uint64_t cw = extent(x0, x1, w);
  std::uint64_t ch = extent(y0, y1, h);
  const std::uint64_t cx = std::min(x0, w);
  const std::uint64_t cy = std::min(y0, h);
  cw = std::min(cw, w - cx);
  ch = std::min(ch, h - cy);
  return CropRect{static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy), static_cast<std::uint32_t>(cw),
                  static_cast<std::uint32_t>(ch)};
}

std::expected<RgbaImage, std::string> crop(ScanPage& page, const CropSelection& selection,
                                           std::span<const std::uint8_t> whole, const PngEncoder& encode) {
  const auto rect = crop_rect(selection, page.width, page.height);
  if (!rect) return std::unexpected(rect.error());
  if (!is_whole_page(whole, page)) return std::unexpected(std::string(kIncompletePixels));
  RgbaImage cut{rect->width, rect->height, std::vector<std::uint8_t>(std::size_t{rect->width} * rect->height * 4)};
  const std::size_t in_row = std::size_t{page.width} * 4;
  const std::size_t out_row = std::size_t{rect->width} * 4;
  for (std::uint32_t y = 0; y < rect->height; ++y) {
    std::memcpy(cut.pixels.data() + out_row * y, whole.data() + in_row * (rect->y + y) + std::size_t{rect->x} * 4,
                out_row);
  }
  return store(page, std::move(cut), kAfterCrop, encode);
}

}  // namespace pagora::scanning
