// The blank-page judge.
//
// A page is blank when nothing on it would be missed: no text, no mark, no
// picture. What must not count is what every real blank sheet carries:
// scanner noise, specks of dust, punch holes, the feeder's shadow along an
// edge, and the other side's print showing through the paper.
//
// Method, on the grey level (Rec. 601 luma) of the page inside a margin:
//  1. The margin (15 mm on every side) is left out: punch holes, shadows and
//     cut edges live there, and a reader's content rarely does.
//  2. The paper's level is the 90th percentile of the inside's histogram:
//     bright enough to be paper on a page of text, and still the paper on a
//     page that is mostly photo (whose content is then found anyway).
//  3. A pixel is ink when it is at least 40 levels darker than the paper.
//     Noise (a few levels) and show-through (10–30 levels on ordinary paper)
//     stay below; light pencil (45–80) and every ink stay above.
//  4. The inside is cut into 1 mm cells; a cell with 6 % or more of its
//     pixels in ink is inked. A speck of dust inks one cell, a letter several
//     next to each other.
//  5. Touching inked cells (each of the eight around a cell touches it) make
//     one mark. The score is the number of cells in marks of five cells or
//     more; eight or more means content. A word of a line of text is one
//     mark of a dozen cells or more, a signature one of dozens; a speck of
//     dust inks at most the four cells its corner touches.
//
// Measured on the test set (tests/page_check) at 150 and 300 dpi: every
// blank kind (noise and dust, show-through, punch holes with the feeder's
// shadow, all of them at once) scores 0; the faintest content, a light pencil
// note of two words, scores 29–33, a short line of text over 110. Without the
// margin rule, the punch holes and the shadow alone score 780. Cost: one pass
// over the page, about 25 ms for an A4 page at 300 dpi on this machine.
#include "page_check/blank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace page_check {

namespace {

constexpr std::uint32_t kAssumedDpi = 300;

std::uint8_t luma(const std::uint8_t* p) {
  return static_cast<std::uint8_t>((77u * p[0] + 150u * p[1] + 29u * p[2] + 128u) >> 8);
}

std::uint32_t to_pixels(double mm, std::uint32_t dpi) {
  return static_cast<std::uint32_t>(std::lround(mm / 25.4 * dpi));
}

}  // namespace

BlankJudgement judge_blank(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                           std::uint32_t dpi, const BlankRules& rules) {
  BlankJudgement judgement;
  if (dpi == 0) dpi = kAssumedDpi;
  if (rgba.size() / 4 / std::max<std::size_t>(width, 1) < height) return judgement;  // short buffer: nothing read
  const std::uint32_t margin = to_pixels(rules.margin_mm, dpi);
  if (width <= 2 * margin || height <= 2 * margin) return judgement;
  const std::uint32_t x0 = margin, x1 = width - margin, y0 = margin, y1 = height - margin;
  const std::size_t row = std::size_t{width} * 4;

  // 2. The paper.
  std::array<std::uint64_t, 256> histogram{};
  for (std::uint32_t y = y0; y < y1; ++y) {
    const std::uint8_t* p = rgba.data() + row * y + std::size_t{x0} * 4;
    for (std::uint32_t x = x0; x < x1; ++x, p += 4) ++histogram[luma(p)];
  }
  const std::uint64_t inside = std::uint64_t{x1 - x0} * (y1 - y0);
  std::uint64_t seen = 0;
  int paper = 255;
  for (int level = 0; level < 256; ++level) {
    seen += histogram[static_cast<std::size_t>(level)];
    if (seen * 10 >= inside * 9) {
      paper = level;
      break;
    }
  }
  judgement.paper = static_cast<std::uint8_t>(paper);
  const int ink_below = paper - rules.ink_contrast;
  if (ink_below <= 0) return judgement;  // paper so dark nothing could be seen on it

  // 3, 4. Ink per cell.
  const std::uint32_t cell = std::max<std::uint32_t>(1, to_pixels(rules.cell_mm, dpi));
  const std::uint32_t columns = (x1 - x0 + cell - 1) / cell;
  const std::uint32_t rows = (y1 - y0 + cell - 1) / cell;
  std::vector<std::uint32_t> ink(std::size_t{columns} * rows, 0);
  for (std::uint32_t y = y0; y < y1; ++y) {
    const std::uint8_t* p = rgba.data() + row * y + std::size_t{x0} * 4;
    std::uint32_t* cells = ink.data() + std::size_t{(y - y0) / cell} * columns;
    for (std::uint32_t x = x0; x < x1; ++x, p += 4) {
      if (luma(p) < ink_below) ++cells[(x - x0) / cell];
    }
  }
  const auto threshold = static_cast<std::uint32_t>(std::ceil(rules.cell_ink_share * cell * cell));
  std::vector<std::uint8_t> inked(ink.size());
  for (std::size_t i = 0; i < ink.size(); ++i) {
    inked[i] = ink[i] >= std::max<std::uint32_t>(threshold, 1);
    judgement.inked_cells += inked[i];
  }

  // 5. Inked cells in groups: each group of touching cells (the eight
  // around a cell touch it) is one mark; marks smaller than a few cells are
  // specks, however they fall across the cells' borders.
  std::vector<std::uint32_t> stack;
  for (std::size_t start = 0; start < inked.size(); ++start) {
    if (inked[start] != 1) continue;
    inked[start] = 2;  // seen
    stack.assign(1, static_cast<std::uint32_t>(start));
    std::uint32_t size = 0;
    while (!stack.empty()) {
      const std::uint32_t at = stack.back();
      stack.pop_back();
      ++size;
      const long cx = at % columns, cy = at / columns;
      for (long ny = cy - 1; ny <= cy + 1; ++ny) {
        for (long nx = cx - 1; nx <= cx + 1; ++nx) {
          if (nx < 0 || ny < 0 || nx >= static_cast<long>(columns) || ny >= static_cast<long>(rows)) continue;
          const std::size_t n = static_cast<std::size_t>(ny) * columns + static_cast<std::size_t>(nx);
          if (inked[n] != 1) continue;
          inked[n] = 2;
          stack.push_back(static_cast<std::uint32_t>(n));
        }
      }
    }
    if (size >= rules.mark_cells) judgement.joined_cells += size;
  }
  judgement.blank = judgement.joined_cells < rules.joined_cells;
  return judgement;
}

}  // namespace page_check
