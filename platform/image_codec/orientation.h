// EXIF orientation: which way up a camera or phone meant its picture.
#pragma once

#include <cstdint>
#include <span>

#include "image_codec/image.h"

namespace image_codec::detail {

// The orientation tag (1..8) of IFD0 in an APP1 "Exif" segment's payload
// (starting with "Exif\0\0"); 1, upright, when absent or malformed.
std::uint16_t exif_orientation(std::span<const std::uint8_t> app1);

// The image turned and mirrored so that it shows upright: 6 turns it a
// quarter clockwise, 8 a quarter anticlockwise, 3 half; 2, 4, 5 and 7
// mirror. 1 or any other value returns it unchanged.
Image apply_orientation(Image image, std::uint16_t orientation);

}  // namespace image_codec::detail
