// Sizes and pixel buffers shared by the page makers.
#pragma once

#include <cstdint>
#include <utility>

#include "thumbnail/types.h"

class QImage;

namespace thumbnail {

// The largest size of the same aspect within size × size; never 0.
std::pair<std::uint32_t, std::uint32_t> fit_within(double width, double height, std::uint32_t size);

// Straight (not premultiplied) RGBA bytes of any QImage.
PreviewImage preview_from(const QImage& image);

}  // namespace thumbnail
