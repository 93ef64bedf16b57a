// Measuring a PDF page's text layer against the recogniser's words: how many
// of them pdftotext finds in reading order, whether it glues any two
// together, and how far each box it reports lies from the word's box scaled
// to the page.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ocr/types.h"
#include "poppler_tools.h"
#include "words/page_word.h"

namespace pdf::testing {

constexpr int a4_width = 2480;  // pixels at 300 dpi
constexpr int a4_height = 3508;
constexpr double tolerance_points = 2.0;

// Where page pixels land in a PDF's page, in points from its top left corner.
struct Geometry {
  double scale;
  double x0, y0;
};
// This program's writer: an A4 scan fitted within 18-point margins and centred.
constexpr Geometry ours{559.0 / a4_width, 18, (842 - 3508 * 559.0 / a4_width) / 2};
// The engine's PDF: the page at its own resolution, 72 / 300 points a pixel.
constexpr Geometry engines{72.0 / 300, 0, 0};

// Indices of the longest common subsequence of `a` and `b`, as pairs.
inline std::vector<std::pair<std::size_t, std::size_t>> common_subsequence(const std::vector<std::string>& a,
                                                                           const std::vector<std::string>& b) {
  std::vector<std::vector<std::uint16_t>> length(a.size() + 1, std::vector<std::uint16_t>(b.size() + 1, 0));
  for (std::size_t i = a.size(); i-- > 0;)
    for (std::size_t j = b.size(); j-- > 0;)
      length[i][j] = a[i] == b[j] ? length[i + 1][j + 1] + 1 : std::max(length[i + 1][j], length[i][j + 1]);
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    if (a[i] == b[j]) {
      pairs.emplace_back(i++, j++);
    } else if (length[i + 1][j] >= length[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  return pairs;
}

inline std::vector<std::string> split_words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A recognised word where the layer should hold it, in page pixels: its own
// box across, and its line's extent up and down, since a text layer gives
// all words of a line one height, while the engine's box of a word of small
// letters such as "on" covers only the lower part of its line.
struct WordPlace {
  std::string text;
  double left, right, top, bottom;
};

inline std::vector<WordPlace> places_of(const ocr::OcrResult& result) {
  std::vector<WordPlace> places;
  for (const auto& w : result.words) {
    double top = w.top, bottom = w.top + w.height;
    for (const auto& other : result.words) {
      if (!ocr::same_line(other, w)) continue;
      top = std::min<double>(top, other.top);
      bottom = std::max<double>(bottom, other.top + other.height);
    }
    places.push_back({w.text, double(w.left), double(w.left + w.width), top, bottom});
  }
  return places;
}

inline std::vector<WordPlace> places_of(const words::PageWords& words) {
  std::vector<WordPlace> places;
  for (const auto& w : words) {
    double top = w.top, bottom = w.top + w.height;
    for (const auto& other : words) {
      if (other.line != w.line) continue;
      top = std::min(top, other.top);
      bottom = std::max(bottom, other.top + other.height);
    }
    places.push_back({w.text, w.left, w.left + w.width, top, bottom});
  }
  return places;
}

struct Measure {
  std::size_t recognised = 0;
  std::size_t found_in_order = 0;  // recognised words pdftotext returns, in reading order
  std::size_t glued = 0;           // pdftotext words that are two recognised words run together
  std::size_t placed = 0;          // boxes within the tolerance on every side
  std::size_t placed_across = 0;   // boxes within the tolerance at the left and right
  std::size_t compared = 0;
  double worst_across = 0;   // points, over all compared boxes' left and right sides
  double worst_up_down = 0;  // points, over their top and bottom sides

  double found_share() const { return static_cast<double>(found_in_order) / static_cast<double>(recognised); }
  double placed_share() const { return static_cast<double>(placed) / static_cast<double>(compared); }
};

inline std::ostream& operator<<(std::ostream& os, const Measure& m) {
  return os << m.found_in_order << " of " << m.recognised << " words found in order (" << 100 * m.found_share()
            << " %), " << m.glued << " glued, " << m.placed << " of " << m.compared << " boxes within "
            << tolerance_points << " pt (" << 100 * m.placed_share() << " %; " << m.placed_across
            << " at the left and right), worst " << m.worst_across << " pt across, " << m.worst_up_down
            << " pt up or down";
}

// Measures page `page` of a PDF against the recogniser's words.
inline Measure measure(const std::string& path, const std::vector<WordPlace>& words, const Geometry& g, int page = 1) {
  Measure m;
  std::vector<std::string> recognised;
  for (const auto& w : words) recognised.push_back(w.text);
  m.recognised = recognised.size();

  const std::vector<std::string> extracted = split_words(extracted_text(path, page));
  m.found_in_order = common_subsequence(recognised, extracted).size();
  for (const std::string& token : extracted) {
    for (std::size_t i = 0; i + 1 < recognised.size(); ++i) {
      if (token == recognised[i] + recognised[i + 1]) {
        ++m.glued;
        break;
      }
    }
  }

  const std::vector<FoundWord> found = found_words(path, page);
  std::vector<std::string> found_texts;
  for (const auto& f : found) found_texts.push_back(f.text);
  for (const auto& [r, f] : common_subsequence(recognised, found_texts)) {
    const WordPlace& w = words[r];
    const double across = std::max(std::fabs(found[f].x_min - (g.x0 + w.left * g.scale)),
                                   std::fabs(found[f].x_max - (g.x0 + w.right * g.scale)));
    const double up_down = std::max(std::fabs(found[f].y_min - (g.y0 + w.top * g.scale)),
                                    std::fabs(found[f].y_max - (g.y0 + w.bottom * g.scale)));
    m.worst_across = std::max(m.worst_across, across);
    m.worst_up_down = std::max(m.worst_up_down, up_down);
    ++m.compared;
    if (across <= tolerance_points) ++m.placed_across;
    if (across <= tolerance_points && up_down <= tolerance_points) ++m.placed;
  }
  return m;
}

}  // namespace pdf::testing
