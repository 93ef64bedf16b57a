// Scanned pages handed to the PDF writer.
#include "scanning/export.h"

#include "pdf/writer.h"
#include "scanning/page_edit.h"

namespace pagora::scanning {

std::vector<std::uint8_t> document_pdf(std::span<const ScanPage> pages) {
  std::vector<pdf::PdfPage> pdf_pages;
  pdf_pages.reserve(pages.size());
  for (const ScanPage& page : pages) {
    // The pixels are lent as RGBA: the writer makes one page's RGB at a time.
    // A page whose pixels fall short lends none, and the writer leaves it out.
    pdf::PdfPage p;
    p.width = page.width;
    p.height = page.height;
    p.text = page.text.value_or(std::string());
    p.words = page.words;
    if (holds_all_pixels(page)) p.rgba = std::span(*page.pixels).first(std::size_t{page.width} * page.height * 4);
    pdf_pages.push_back(std::move(p));
  }
  return pdf::write_searchable_pdf(pdf_pages);
}

}  // namespace pagora::scanning
