// The first lines of a text file drawn on a white page.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "thumbnail/source_file.h"
#include "thumbnail/types.h"

namespace thumbnail {

// Enough bytes for a full page even of four-byte characters.
inline constexpr std::size_t kTextBytes = 32 * 1024;

// The lines a page shows: tabs expanded, other control characters and
// anything that is not UTF-8 shown as U+FFFD, each line cut to `columns`
// characters (the rest continues on the next line), up to `rows` lines or
// the first form feed. `complete` says whether the bytes are the whole file,
// so that a character cut at the end of a partial read is not shown.
std::vector<std::u32string> page_lines(std::span<const std::uint8_t> bytes, bool complete, std::size_t columns,
                                       std::size_t rows);

detail::Outcome text_page(const SourceFile& file, std::uint32_t size);

}  // namespace thumbnail
