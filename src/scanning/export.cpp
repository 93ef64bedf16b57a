// Scanned pages handed to the PDF writer.
#include "scanning/export.h"

#include "pdf/writer.h"
#include "scanning/page_edit.h"

namespace pagora::scanning {

namespace {

// Alpha is dropped, not blended: scanned pages are opaque.
std::vector<std::uint8_t> rgb_of(const ScanPage& page) {
  if (!holds_all_pixels(page)) return {};
  const std::size_t count = std::size_t{page.width} * page.height;
  std::vector<std::uint8_t> rgb(count * 3);
  const std::uint8_t* in = page.pixels->data();
  std::uint8_t* out = rgb.data();
  for (std::size_t i = 0; i < count; ++i, in += 4, out += 3) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
  }
  return rgb;
}

}  // namespace

std::vector<std::uint8_t> document_pdf(std::span<const ScanPage> pages) {
  std::vector<pdf::PdfPage> pdf_pages;
  pdf_pages.reserve(pages.size());
  for (const ScanPage& page : pages) {
    // A page whose pixels fall short gets no rgb, and the writer leaves it out.
    pdf_pages.push_back(pdf::PdfPage{rgb_of(page), page.width, page.height, page.text.value_or(std::string())});
  }
  return pdf::write_searchable_pdf(pdf_pages);
}

}  // namespace pagora::scanning
