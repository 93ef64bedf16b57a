// Words placed on the page: lines numbered as the text breaks them, and boxes
// from a deskewed reading landing on the ink of the page as scanned.
#include "ocr/page_words.h"
#include "ocr/prepare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using ocr::OcrResult;
using ocr::OcrWord;

OcrWord word(std::string text, std::uint32_t block, std::uint32_t line, std::uint32_t left, std::uint32_t top,
             std::uint32_t width, std::uint32_t height) {
  OcrWord w;
  w.text = std::move(text);
  w.left = left;
  w.top = top;
  w.width = width;
  w.height = height;
  w.confidence = 0.9f;
  w.page = 1;
  w.block = block;
  w.paragraph = 1;
  w.line = line;
  return w;
}

TEST(PageWords, UnturnedBoxesAreKeptAndLinesNumberedWhereTheTextBreaks) {
  OcrResult result;
  result.language = "eng";
  result.words = {word("Hello", 1, 1, 10, 20, 50, 12), word("world", 1, 1, 70, 21, 48, 11),
                  word("Again", 1, 2, 10, 40, 52, 12), word("Other", 2, 1, 10, 60, 50, 12),
                  word("block", 2, 1, 70, 60, 44, 15)};
  const words::PageWords placed = ocr::page_words(result);
  ASSERT_EQ(placed.size(), 5u);
  const std::uint32_t lines[] = {0, 0, 1, 2, 2};
  for (std::size_t k = 0; k < placed.size(); ++k) {
    const OcrWord& w = result.words[k];
    EXPECT_EQ(placed[k],
              (words::PageWord{w.text, double(w.left), double(w.top), double(w.width), double(w.height), lines[k]}))
        << k;
  }
  // One line of the joined text per line number.
  const std::string text = ocr::recognized_text(result);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  EXPECT_TRUE(ocr::page_words(OcrResult{}).empty());
}

// A white page with dark blocks standing for words, each `Block` in the level
// frame.
struct Block {
  std::uint32_t left, top, width, height, line;
};

ocr::GrayImage page_with(std::uint32_t w, std::uint32_t h, const std::vector<Block>& blocks) {
  ocr::GrayImage page{w, h, std::vector<std::uint8_t>(std::size_t{w} * h, 255)};
  for (const Block& b : blocks)
    for (std::uint32_t y = b.top; y < b.top + b.height; ++y)
      std::fill_n(&page.pixels[std::size_t{y} * w + b.left], b.width, 0);
  return page;
}

struct Centroid {
  double x = 0, y = 0;
};

// Middle of the dark pixels inside a window of `page` (pixel-edge coordinates).
Centroid ink_middle(const ocr::GrayImage& page, double x0, double y0, double x1, double y1) {
  double sx = 0, sy = 0, n = 0;
  for (auto y = static_cast<std::uint32_t>(std::max(0.0, y0)); y < std::min<double>(page.height, y1); ++y) {
    for (auto x = static_cast<std::uint32_t>(std::max(0.0, x0)); x < std::min<double>(page.width, x1); ++x) {
      if (page.at(x, y) < 128) {
        sx += x + 0.5;
        sy += y + 0.5;
        ++n;
      }
    }
  }
  EXPECT_GT(n, 0) << "no ink near " << x0 << ", " << y0;
  return {sx / n, sy / n};
}

TEST(PageWords, BoxesReadOnTheDeskewedCopyLandOnTheInkOfTheScan) {
  constexpr std::uint32_t w = 900, h = 1200;
  // Lines far from the middle move most. The third line has several words.
  const std::vector<Block> blocks = {{60, 50, 140, 30, 0},    {700, 80, 150, 30, 1},   {80, 1000, 120, 30, 2},
                                     {300, 1000, 150, 30, 2}, {600, 1004, 200, 26, 2}, {400, 590, 100, 30, 3}};
  for (const double degrees : {3.0, -2.2, 4.6}) {
    SCOPED_TRACE(testing::Message() << degrees << " degrees");
    // The scan is the level page turned one way; preparation turns it back by `degrees`.
    const ocr::GrayImage scan = ocr::rotate_gray(page_with(w, h, blocks), -degrees);
    OcrResult result;
    for (const Block& b : blocks) result.words.push_back(word("w", 1, b.line + 1, b.left, b.top, b.width, b.height));
    result.deskew = ocr::Deskew{degrees, w, h};
    const words::PageWords placed = ocr::page_words(result);
    ASSERT_EQ(placed.size(), blocks.size());

    for (std::size_t k = 0; k < placed.size(); ++k) {
      const words::PageWord& p = placed[k];
      EXPECT_EQ(p.width, blocks[k].width);
      EXPECT_EQ(p.height, blocks[k].height);
      // Each word on its own ink, its line's turn with it.
      const double cx = p.left + p.width / 2, cy = p.top + p.height / 2;
      const Centroid ink = ink_middle(scan, p.left - 5, p.top - 40, p.left + p.width + 5, p.top + p.height + 40);
      EXPECT_NEAR(cx, ink.x, 1.0) << "block " << k;
      EXPECT_NEAR(cy, ink.y, 1.0) << "block " << k;
      EXPECT_EQ(p.line_angle, -degrees);
    }
    // Turned level again, the words of the third line have their level
    // tops: 4 pixels apart.
    const double a = -degrees * 0.017453292519943295;
    const auto level_top = [&](const words::PageWord& p) {
      const double cx = p.left + p.width / 2, cy = p.top + p.height / 2;
      return cy * std::cos(a) - cx * std::sin(a) - p.height / 2;
    };
    EXPECT_NEAR(level_top(placed[2]), level_top(placed[3]), 1e-6);
    EXPECT_NEAR(level_top(placed[4]) - level_top(placed[3]), 4.0, 1e-6);
  }
}

// Beyond 10° the turn is no skew to follow: each line is moved as one by the
// turn of its middle and laid level.
TEST(PageWords, ATurnBeyondTenDegreesLaysEachLineLevel) {
  OcrResult result;
  result.words = {word("left", 1, 1, 100, 500, 100, 30), word("right", 1, 1, 700, 500, 100, 30)};
  result.deskew = ocr::Deskew{12.0, 900, 1200};
  const words::PageWords placed = ocr::page_words(result);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].top, placed[1].top);
  EXPECT_EQ(placed[0].line_angle, 0.0);
  EXPECT_EQ(placed[1].line_angle, 0.0);
  // Across, each still follows its own middle.
  EXPECT_NEAR(placed[1].left - placed[0].left, 600 * std::cos(12 * 0.017453292519943295), 1e-6);
}

TEST(PageWords, TurnedBackBoxesStayOnThePage) {
  OcrResult result;
  result.words = {word("corner", 1, 1, 0, 0, 100, 20), word("far", 1, 2, 880, 1180, 20, 20),
                  word("wide", 1, 3, 0, 600, 900, 20)};
  result.deskew = ocr::Deskew{4.0, 900, 1200};
  for (const words::PageWord& p : ocr::page_words(result)) {
    EXPECT_GE(p.left, 0.0) << p.text;
    EXPECT_GE(p.top, 0.0) << p.text;
    EXPECT_LE(p.left + p.width, 900.0) << p.text;
    EXPECT_LE(p.top + p.height, 1200.0) << p.text;
  }
}

}  // namespace
