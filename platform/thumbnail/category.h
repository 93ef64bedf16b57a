// Telling a document's kind from its first bytes.
#pragma once

#include <cstdint>
#include <span>

#include "thumbnail/types.h"

namespace thumbnail {

// How many bytes of a file the decision reads.
inline constexpr std::size_t kSniffBytes = 8192;

// Judges the first bytes of a file; an empty span is Other.
Category category_for_bytes(std::span<const std::uint8_t> head);

}  // namespace thumbnail
