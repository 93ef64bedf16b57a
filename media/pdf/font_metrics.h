// What the text layer needs to know of the standard Helvetica: how wide its
// WinAnsi characters are and how far it reaches above and below the baseline.
#pragma once

#include <cstdint>
#include <span>

namespace pdf {

// Above and below the baseline, in text-space units (a fraction of the font
// size): the font's ascender and descender, which readers take for the
// height of a character's box.
inline constexpr double kHelveticaAscent = 0.718;
inline constexpr double kHelveticaDescent = 0.207;

// Advance width of one WinAnsi byte in thousandths of the font size; 0 for
// the few codes WinAnsi leaves undefined and for control characters.
int helvetica_width(std::uint8_t code);

// Sum of the advance widths of `text`, in thousandths of the font size.
double helvetica_width(std::span<const std::uint8_t> text);

}  // namespace pdf
