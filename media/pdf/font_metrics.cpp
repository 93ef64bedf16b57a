// The widths are those of the standard Helvetica's metrics (the same as its
// metric-compatible free clones), indexed by WinAnsi code. The writer embeds
// no font, so every reader uses these very widths; a text layer laid out with
// other ones would drift from the words it covers.
#include "pdf/font_metrics.h"

#include <array>

namespace pdf {
namespace {

constexpr std::uint8_t kFirst = 0x20;

// Codes 20 to FF; 0 where WinAnsi defines no character.
constexpr std::array<std::uint16_t, 224> kWidths = {
    278,  278, 355, 556, 556, 889,  667,  191,  333, 333,  389, 584, 278,  333, 278, 278,  // 20
    556,  556, 556, 556, 556, 556,  556,  556,  556, 556,  278, 278, 584,  584, 584, 556,  // 30
    1015, 667, 667, 722, 722, 667,  611,  778,  722, 278,  500, 667, 556,  833, 722, 778,  // 40
    667,  778, 722, 667, 611, 722,  667,  944,  667, 667,  611, 278, 278,  278, 469, 556,  // 50
    333,  556, 556, 500, 556, 556,  278,  556,  556, 222,  222, 500, 222,  833, 556, 556,  // 60
    556,  556, 333, 500, 278, 556,  500,  722,  500, 500,  500, 334, 260,  334, 584, 0,    // 70
    556,  0,   222, 556, 333, 1000, 556,  556,  333, 1000, 667, 333, 1000, 0,   611, 0,    // 80
    0,    222, 222, 333, 333, 350,  556,  1000, 333, 1000, 500, 333, 944,  0,   500, 667,  // 90
    278,  333, 556, 556, 556, 556,  260,  556,  333, 737,  370, 556, 584,  333, 737, 333,  // A0
    400,  584, 333, 333, 333, 556,  537,  278,  333, 333,  365, 556, 834,  834, 834, 611,  // B0
    667,  667, 667, 667, 667, 667,  1000, 722,  667, 667,  667, 667, 278,  278, 278, 278,  // C0
    722,  722, 778, 778, 778, 778,  778,  584,  778, 722,  722, 722, 722,  667, 667, 611,  // D0
    556,  556, 556, 556, 556, 556,  889,  500,  556, 556,  556, 556, 278,  278, 278, 278,  // E0
    556,  556, 556, 556, 556, 556,  556,  584,  611, 556,  556, 556, 556,  500, 556, 500,  // F0
};

}  // namespace

int helvetica_width(std::uint8_t code) { return code < kFirst ? 0 : kWidths[code - kFirst]; }

double helvetica_width(std::span<const std::uint8_t> text) {
  double sum = 0;
  for (const std::uint8_t c : text) sum += helvetica_width(c);
  return sum;
}

}  // namespace pdf
