// The searchable PDF writer: each scanned page becomes one PDF page showing
// the scan with the page's recognised text over it as an invisible text
// layer. Two outputs: Lossless keeps every pixel and fits each scan into an
// A4 page within 18-point margins, centred; Compact stores each page in the
// encoding that suits its pixels and makes the page the scan's own size.
#pragma once

#include <cstddef>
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
  // page becomes RGB inside its own encoding task and is let go after it,
  // so a long document is never held in RGB whole.
  std::span<const std::uint8_t> rgba = {};
  // Instead of rgb or rgba: makes the page's RGBA pixels (width × height × 4)
  // when its image is encoded, on the encoding thread, so that only the
  // pages being encoded at that moment are held as pixels (a page kept as a
  // file is decoded here). Pixels of another length make the image a white
  // page, its text layer kept.
  std::function<std::vector<std::uint8_t>()> rgba_source = {};
  // Pixels per inch as scanned. Compact makes the page width × 72 /
  // resolution points wide, so that it prints at its true size; 0 (not
  // known) is taken as 300, the usual scanning resolution. Lossless fits
  // every page into A4 and never reads it.
  std::uint16_t resolution_dpi = 0;
};

enum class Output : std::uint8_t {
  // Every page's pixels as RGB through the compressor, fitted into A4.
  Lossless,
  // Per page, by its pixels: a black-and-white page as 1 bit per pixel
  // (CCITT group 4, or Flate with PNG predictors when that is smaller), a
  // grey page as 8-bit grey (Flate with PNG predictors, or JPEG when that is
  // far smaller), a colour page as JPEG (Flate with predictors when a side
  // is longer than JPEG allows). The page is the scan's own size.
  Compact,
};

struct WriterOptions {
  Compressor compressor = zlib_level6();
  // Most threads encoding pages at once, the calling thread included; 0
  // means one per core. Never more than kPagesInFlight pages are encoded at
  // a time, so the memory a document needs does not grow with its length.
  // The output does not depend on it.
  unsigned max_threads = 0;
  // Draws the text layer visibly, to look at where its words lie over the
  // scans. Never set by the program.
  bool visible_text = false;
  Output output = Output::Lossless;
  // Compact's JPEG quality (1 to 100) for colour and grey pages.
  int jpeg_quality = 0;  // 0: kCompactJpegQuality
  // Called on the calling thread after each page is written, with the
  // pages written so far and the pages to write.
  std::function<void(std::size_t written, std::size_t total)> progress = {};
};

// Pages encoded at once at most, however many threads are allowed.
inline constexpr unsigned kPagesInFlight = 2;

// The JPEG quality Compact uses unless told otherwise: the lowest at which
// 11-point text on a 300 dpi scan still reads crisp at 100 % zoom (see the
// benchmark in bench/pdf).
inline constexpr int kCompactJpegQuality = 50;

// Where the file goes as it is made: each piece in order, borrowed for the
// call. Answers false to stop the writing (a full disk, say).
using ByteSink = std::function<bool(std::span<const std::uint8_t>)>;

// Writes a complete PDF 1.7 file piece by piece into `sink`, each page's
// image encoded just before it is written, and answers whether the sink
// took every piece; after a refusal nothing more is written. Pages with a
// zero size or whose rgb length differs from width × height × 3 (rgba's
// from width × height × 4, when rgba is given) are left out silently
// (they still use up their position in the image names). Throws only
// std::bad_alloc.
bool write_searchable_pdf(std::span<const PdfPage> pages, const WriterOptions& options, const ByteSink& sink);

// The same file in memory.
std::vector<std::uint8_t> write_searchable_pdf(std::span<const PdfPage> pages);
std::vector<std::uint8_t> write_searchable_pdf(std::span<const PdfPage> pages, const WriterOptions& options);

}  // namespace pdf
