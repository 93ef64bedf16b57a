// The scanned document as one searchable PDF, made from pages whose
// buffers are shared, so a worker can make it while the user edits on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "model/scan_page.h"
#include "pdf/writer.h"
#include "posix_file/save_error.h"
#include "scanning/recognizer.h"

namespace pagora::scanning {

// One PDF page per scanned page, in order: its pixels without alpha, its
// size and resolution, its recognised text (none when absent) and the words
// placed on it.
std::vector<std::uint8_t> document_pdf(std::span<const ScanPage> pages, pdf::Output output = pdf::Output::Lossless);

// The same file written into `path` as it is made, whole or not at all (as
// save_file does), so that no more than the pages being encoded are held
// besides the pages themselves. Throws only std::bad_alloc, and then the
// old file stands.
std::expected<void, posix_file::SaveError> write_document(const std::string& path, std::span<const ScanPage> pages,
                                                          pdf::Output output = pdf::Output::Lossless);

// Whether a page's text no longer matches its pixels, or has not come yet:
// an edit since its recognition, or a recognition still under way.
bool text_out_of_date(const ScanPage& page);

// Reads again the text of every page whose text is out of date, in order,
// telling `recognizing` the page's position (from 0) before each. A page
// whose reading fails keeps no text; the answer is the positions of those
// pages. A reading that finds no words is no failure.
std::vector<std::size_t> bring_text_up_to_date(std::span<ScanPage> pages, Recognizer* recognizer,
                                               const std::function<void(std::size_t)>& recognizing);

}  // namespace pagora::scanning
