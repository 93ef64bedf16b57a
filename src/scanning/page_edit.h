// Editing one scanned page: a quarter turn clockwise, or a crop to the
// user's frame. Both re-encode the page as PNG, which gives it a new
// identity, and mark its text stale.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "model/scan_page.h"
#include "scanning/image.h"
#include "vimo_ui/local_state.h"

namespace pagora::scanning {

using vimo_ui::CropSelection;

inline constexpr std::string_view kIncompletePixels = "scanned page pixels were incomplete";
inline constexpr std::string_view kInvalidCrop = "crop selection was invalid";

// True when `pixels` holds at least width × height × 4 bytes; a product too
// large for the machine counts as not enough.
bool holds_all_pixels(const SharedBytes& pixels, std::uint32_t width, std::uint32_t height);
// True when `whole` holds the page's whole pixels (width × height × 4 bytes).
bool is_whole_page(std::span<const std::uint8_t> whole, const ScanPage& page);

using PngEncoder = std::function<std::expected<std::vector<std::uint8_t>, std::string>(const RgbaImage&)>;

// Both edits take the page's whole pixels (`whole`) and, on success, store
// the edited page (its new PNG, with a new identity, its picture and size;
// the text stale) and answer its whole pixels. On any failure the page is
// left as it was.

// Output pixel (x, y) takes input pixel (y, height − 1 − x).
std::expected<RgbaImage, std::string> rotate_right(ScanPage& page, std::span<const std::uint8_t> whole,
                                                   const PngEncoder& encode = encode_png);

// The pixel rectangle a crop selection covers on a width × height page.
struct CropRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const CropRect&, const CropRect&) = default;
};
std::expected<CropRect, std::string> crop_rect(const CropSelection& selection, std::uint32_t width,
                                               std::uint32_t height);

// A selection that fails validation is refused before the pixels are looked at.
std::expected<RgbaImage, std::string> crop(ScanPage& page, const CropSelection& selection,
                                           std::span<const std::uint8_t> whole, const PngEncoder& encode = encode_png);

}  // namespace pagora::scanning
