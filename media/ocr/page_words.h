// The recognised words placed on the page the user sees.
#pragma once

#include "ocr/types.h"
#include "words/page_word.h"

namespace ocr {

// The largest turn, in degrees, whose lines are followed along their slope.
inline constexpr double kMostFollowedTurn = 10.0;

// The words of `result` in its order, with their lines numbered from 0 and
// their boxes on the page that was recognised. When the engine read a
// deskewed copy, each box is turned back with the page, centred on its
// word's middle, and carries the angle its line runs at on the page; beyond
// kMostFollowedTurn a line is moved as one, by the turn of its middle, and
// stays level.
words::PageWords page_words(const OcrResult& result);

}  // namespace ocr
