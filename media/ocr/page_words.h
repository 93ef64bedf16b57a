// The recognised words placed on the page the user sees.
#pragma once

#include "ocr/types.h"
#include "words/page_word.h"

namespace ocr {

// The words of `result` in its order, with their lines numbered from 0 and
// their boxes on the page that was recognised. When the engine read a
// deskewed copy, each box is turned back with the page; a line is moved as
// one, by the turn of its middle, so that it stays level.
words::PageWords page_words(const OcrResult& result);

}  // namespace ocr
