// An image file's picture, read through the program's image codec.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image_codec/decode_options.h"
#include "thumbnail/source_file.h"
#include "thumbnail/types.h"

namespace thumbnail {

// Larger files are not read for a preview at all.
inline constexpr std::size_t kImageBytes = std::size_t{256} << 20;
// A header claiming more pixels is refused before anything is allocated: a
// 20,000 × 20,000 PNG (1.6 GB as RGBA) never gets decoded for a preview.
inline constexpr std::uint64_t kImagePixels = image_codec::kDefaultMaxPixels;

// Upright (EXIF orientation applied), scaled down while decoding where the
// format allows (a JPEG in eighths), then to fit within size × size. Never
// scaled up.
detail::Outcome image_page(const SourceFile& file, std::uint32_t size);

}  // namespace thumbnail
