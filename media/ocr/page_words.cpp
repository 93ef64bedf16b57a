// Boxes from the engine's frame back to the page's.
//
// The engine reads the page after preparation has turned it level; the page
// that is shown and saved is the one as scanned. A point (x, y) of the turned
// image took its value from the page at
//   sx = cx + (x − cx) cos a + (y − cy) sin a
//   sy = cy + (y − cy) cos a − (x − cx) sin a
// (rotate_gray, in pixel-centre coordinates, cx = (w − 1) / 2), so that is
// where a word's middle lies on the page. A box keeps its size: a turn of at
// most about 5° changes a word's extent by under a pixel of height per
// 10 pixels of width, and a text layer needs upright boxes anyway. A level
// line of the turned image runs turned by −a on the page, which every word
// of it carries as its line's angle, so that a writer can lay the line
// along its slope.
//
// A turn beyond kMostFollowedTurn is no skew the recogniser can have
// measured well; its lines are laid level, each moved as one by the turn of
// its middle, with horizontal places from each word's own middle.
#include "ocr/page_words.h"

#include <algorithm>
#include <cmath>

namespace ocr {
namespace {

constexpr double degrees_to_radians = 0.017453292519943295;

struct Point {
  double x, y;
};

// From the turned image to the page, in pixel-edge coordinates (a pixel's
// middle is at +0.5).
class TurnBack {
 public:
  explicit TurnBack(const Deskew& d)
      : sin_a_(std::sin(d.degrees * degrees_to_radians)),
        cos_a_(std::cos(d.degrees * degrees_to_radians)),
        cx_((static_cast<double>(d.width) - 1.0) * 0.5),
        cy_((static_cast<double>(d.height) - 1.0) * 0.5) {}

  Point operator()(Point p) const {
    const double dx = p.x - 0.5 - cx_;
    const double dy = p.y - 0.5 - cy_;
    return {cx_ + dx * cos_a_ + dy * sin_a_ + 0.5, cy_ + dy * cos_a_ - dx * sin_a_ + 0.5};
  }

 private:
  double sin_a_, cos_a_, cx_, cy_;
};

// Moves [start, start + size) by `shift` and then inside [0, limit).
void place(double& start, double& size, double shift, std::uint32_t limit) {
  const auto page = static_cast<double>(limit);
  size = std::min(size, page);
  start = std::clamp(start + shift, 0.0, page - size);
}

Point centre_of(const words::PageWord& w) { return {w.left + w.width * 0.5, w.top + w.height * 0.5}; }

}  // namespace

words::PageWords page_words(const OcrResult& result) {
  words::PageWords out;
  out.reserve(result.words.size());
  std::uint32_t line = 0;
  for (std::size_t i = 0; i < result.words.size(); ++i) {
    const OcrWord& w = result.words[i];
    if (i > 0 && !same_line(w, result.words[i - 1])) ++line;
    out.push_back({w.text, static_cast<double>(w.left), static_cast<double>(w.top), static_cast<double>(w.width),
                   static_cast<double>(w.height), line});
  }
  if (!result.deskew || result.deskew->width == 0 || result.deskew->height == 0) return out;
  const Deskew& deskew = *result.deskew;
  const TurnBack turn_back(deskew);

  if (std::fabs(deskew.degrees) <= kMostFollowedTurn) {
    for (words::PageWord& word : out) {
      const Point centre = centre_of(word);
      const Point on_page = turn_back(centre);
      place(word.left, word.width, on_page.x - centre.x, deskew.width);
      place(word.top, word.height, on_page.y - centre.y, deskew.height);
      word.line_angle = -deskew.degrees;
    }
    return out;
  }
  for (std::size_t first = 0; first < out.size();) {
    std::size_t end = first + 1;
    while (end < out.size() && out[end].line == out[first].line) ++end;
    double left = out[first].left, right = left, top = out[first].top, bottom = top;
    for (std::size_t k = first; k < end; ++k) {
      left = std::min(left, out[k].left);
      right = std::max(right, out[k].left + out[k].width);
      top = std::min(top, out[k].top);
      bottom = std::max(bottom, out[k].top + out[k].height);
    }
    const Point middle{(left + right) * 0.5, (top + bottom) * 0.5};
    const double line_shift = turn_back(middle).y - middle.y;
    for (std::size_t k = first; k < end; ++k) {
      words::PageWord& word = out[k];
      const Point centre = centre_of(word);
      place(word.left, word.width, turn_back(centre).x - centre.x, deskew.width);
      place(word.top, word.height, line_shift, deskew.height);
    }
    first = end;
  }
  return out;
}

}  // namespace ocr
