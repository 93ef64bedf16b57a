// Scanned pages handed to the PDF writer.
#include "scanning/export.h"

#include "pdf/writer.h"
#include "scanning/image.h"

namespace pagora::scanning {

std::vector<std::uint8_t> document_pdf(std::span<const ScanPage> pages) {
  std::vector<pdf::PdfPage> pdf_pages;
  pdf_pages.reserve(pages.size());
  for (const ScanPage& page : pages) {
    // Each page's pixels are decoded from its file when the writer gets to
    // it, so no more pages are held as pixels than it compresses at once.
    pdf::PdfPage p;
    p.width = page.width;
    p.height = page.height;
    p.text = page.text.value_or(std::string());
    p.words = page.words;
    p.rgba_source = [&page]() -> std::vector<std::uint8_t> {
      auto whole = page_pixels(page);
      return whole ? std::move(whole->pixels) : std::vector<std::uint8_t>{};
    };
    pdf_pages.push_back(std::move(p));
  }
  return pdf::write_searchable_pdf(pdf_pages);
}

}  // namespace pagora::scanning
