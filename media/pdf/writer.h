// The searchable PDF writer: each scanned page becomes one A4 page showing
// the scan, fitted within 18-point margins and centred, with the page's
// recognised text over it as an invisible text layer.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "pdf/compressor.h"
#include "words/page_word.h"

namespace pdf {

// One page handed to the writer.
struct PdfPage {
  std::vector<std::uint8_t> rgb;  // 3 bytes per pixel, rows from the top, no padding
  std::uint32_t width = 0;        // pixels per row
  std::uint32_t height = 0;       // rows
  std::string text;               // UTF-8, lines separated by line feeds; may be empty
  // The words of `text` with their boxes in pixels of this page, as the
  // recogniser placed them. Without words the text is set line by line from
  // the top of the image. Either way a page whose text is blank has no text.
  words::SharedPageWords words = nullptr;
  // Instead of rgb: the pixels as RGBA, 4 bytes per pixel with the alpha
  // byte dropped (not blended), borrowed until the writer returns. Each such
  // page becomes RGB inside its own compression task and is let go after it,
  // so a long document is never held in RGB whole.
  std::span<const std::uint8_t> rgba = {};
  // Instead of rgb or rgba: makes the page's RGBA pixels (width × height × 4)
  // when its image is compressed, on the compressing thread, so that only
  // the pages being compressed at that moment are held as pixels (a page
  // kept as a file is decoded here). Pixels of another length make the image
  // a white page, its text layer kept.
  std::function<std::vector<std::uint8_t>()> rgba_source = {};
};

struct WriterOptions {
  Compressor compressor = zlib_level6();
  // Most threads compressing pages at once, the calling thread included;
  // 0 means one per core. The output does not depend on it.
  unsigned max_threads = 0;
  // Draws the text layer visibly, to look at where its words lie over the
  // scans. Never set by the program.
  bool visible_text = false;
};

// Builds a complete PDF 1.7 file in memory and returns its bytes. Pages with
// a zero size or whose rgb length differs from width × height × 3 (rgba's
// from width × height × 4, when rgba is given) are left
// out silently (they still use up their position in the image names). Never
// fails except by running out of memory (std::bad_alloc).
std::vector<std::uint8_t> write_searchable_pdf(std::span<const PdfPage> pages);
std::vector<std::uint8_t> write_searchable_pdf(std::span<const PdfPage> pages, const WriterOptions& options);

}  // namespace pdf
