// Scanned pages handed to the PDF writer.
#include "scanning/export.h"

#include <optional>

#include "posix_file/atomic_file.h"
#include "scanning/image.h"
#include "scanning/workers.h"

namespace pagora::scanning {

namespace {

// Each page source captures its ScanPage by reference, so `pages` must outlive the writer's use of
// the result; both callers use it within the same call.
std::vector<pdf::PdfPage> pdf_pages(std::span<const ScanPage> pages) {
  std::vector<pdf::PdfPage> out;
  out.reserve(pages.size());
  for (const ScanPage& page : pages) {
    // Each page's pixels are decoded from its file when the writer gets to
    // it, so no more pages are held as pixels than it compresses at once.
    pdf::PdfPage p;
    p.width = page.width;
    p.height = page.height;
    p.resolution_dpi = page.resolution_dpi;
    // A page with no recognised text gets an empty string.
    p.text = page.text.value_or(std::string());
    p.words = page.words;
    p.rgba_source = [&page]() -> std::vector<std::uint8_t> {
      auto whole = page_pixels(page);
      return whole ? std::move(whole->pixels) : std::vector<std::uint8_t>{};
    };
    out.push_back(std::move(p));
  }
  return out;
}

pdf::WriterOptions options_for(pdf::Output output) {
  pdf::WriterOptions options;
  options.output = output;
  return options;
}

}  // namespace

std::vector<std::uint8_t> document_pdf(std::span<const ScanPage> pages, pdf::Output output) {
  return pdf::write_searchable_pdf(pdf_pages(pages), options_for(output));
}

std::expected<void, posix_file::SaveError> write_document(const std::string& path, std::span<const ScanPage> pages,
                                                          pdf::Output output) {
  // When the file cannot be created, its error is returned before any page is decoded.
  auto file = posix_file::AtomicFile::create(path);
  if (!file) return std::unexpected(file.error());
  std::optional<posix_file::SaveError> failure;
  const bool whole =
      pdf::write_searchable_pdf(pdf_pages(pages), options_for(output), [&](std::span<const std::uint8_t> bytes) {
        auto written = file->write(bytes);
        if (!written) failure = written.error();
        return written.has_value();
      });
  if (!whole) {
    // When the writer stops without a recorded write error, a generic EIO write failure is
    // reported.
    return std::unexpected(failure.value_or(posix_file::save_error(EIO, posix_file::SaveStep::Write)));
  }
  // Only a whole document is committed; until then the old file stands.
  return file->commit();
}

// A page still being recognised that already has text counts as up to date.
bool text_out_of_date(const ScanPage& page) { return page.text_stale || (page.recognizing && !page.text); }

std::vector<std::size_t> bring_text_up_to_date(std::span<ScanPage> pages, Recognizer* recognizer,
                                               const std::function<void(std::size_t)>& recognizing) {
  std::vector<std::size_t> failed;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    ScanPage& page = pages[i];
    if (!text_out_of_date(page)) continue;
    // An empty callback is skipped.
    if (recognizing) recognizing(i);
    const auto read = recognize_page(recognizer, {page.language, nullptr, page.width, page.height, page.encoded});
    if (!read.result) {
      // The failed page keeps its text_stale and recognizing flags, so it stays out of date and a
      // later call reads it again.
      page.text.reset();
      page.words.reset();
      failed.push_back(i);
      continue;
    }
    page.text = read.result->text;
    page.words = read.result->words;
    page.status = read.result->status;
    // Clearing both flags makes text_out_of_date false for this page.
    page.text_stale = false;
    page.recognizing = false;
  }
  return failed;
}

}  // namespace pagora::scanning
