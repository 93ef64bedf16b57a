// Whether a scanned page is blank: the back of a one-sided sheet scanned
// two-sided, a separator sheet. See blank.cpp for the method.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace page_check {

// The rules of the judge, in physical units so that they hold at every
// resolution. The defaults were chosen on the test set of real-looking
// pages (blank with noise, with bleed-through, with punch holes; a short
// line, a signature, a light pencil note, a photo).
struct BlankRules {
  // The band along every edge that is not looked at: punch holes sit 12 mm
  // from the edge (6 mm wide), feeder shadows and cut edges closer still.
  double margin_mm = 15.0;
  // How much darker than the paper a pixel must be to count as ink: light
  // pencil is 45–80 levels darker than white paper, ink far more, while the
  // other side's print showing through stays within about 30.
  int ink_contrast = 40;
  // The side of the square cells the page is looked at in: about a pen
  // stroke's length, so a speck of dust fills one cell and a letter several.
  double cell_mm = 1.0;
  // A cell with this share of ink pixels is inked.
  double cell_ink_share = 0.06;
  // Touching inked cells make one mark; a mark of fewer cells than this is a
  // speck (a speck on the corner of four cells inks all four).
  std::uint32_t mark_cells = 5;
  // A page holds something when its marks cover at least this many cells.
  std::uint32_t joined_cells = 8;
};

struct BlankJudgement {
  bool blank = true;
  std::uint32_t joined_cells = 0;  // the score: the cells of marks, specks left out
  std::uint32_t inked_cells = 0;   // every inked cell, specks included
  std::uint8_t paper = 255;        // the paper's grey level found
};

// Judges a page of 8-bit RGBA pixels (rows from the top, no padding;
// rgba.size() >= width * height * 4) scanned at `dpi` (0 when not known: 300
// is assumed). A page too small to have an inside after the margin is blank.
BlankJudgement judge_blank(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                           std::uint32_t dpi, const BlankRules& rules = {});

}  // namespace page_check
