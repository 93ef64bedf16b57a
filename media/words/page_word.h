// A recognised word with its place on the page the user sees.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace words {

// One word. The box is in pixels of the page as it is shown and saved: x to
// the right, y downwards, (0, 0) the top left corner of the first pixel, so a
// box covering pixel columns 10 to 19 has left 10 and width 10. It lies
// within the page.
struct PageWord {
  std::string text;  // UTF-8, not empty, no white space at either end
  double left = 0;
  double top = 0;
  double width = 0;   // above 0
  double height = 0;  // above 0
  // Lines are numbered from 0 in reading order. The words of a line come
  // one after the other in the list, in reading order, and keep the
  // heights they have along a level line, also on a page scanned askew.
  std::uint32_t line = 0;
  // How far the word's line runs turned on the page, in degrees, clockwise
  // as the page is seen (a positive angle falls to the right); the same for
  // every word of a line, 0 for a level one. On a turned line each box is
  // upright, of the word's level size, centred on the word's middle.
  double line_angle = 0;

  friend bool operator==(const PageWord&, const PageWord&) = default;
};

using PageWords = std::vector<PageWord>;

// A page's words as pages carry them: shared and never changed, so copying a
// page copies no words.
using SharedPageWords = std::shared_ptr<const PageWords>;

}  // namespace words
