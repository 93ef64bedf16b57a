// The words of the notices the scanned document's operations set.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "os_actions/printing.h"
#include "posix_file/save_error.h"

#include "model/notice.h"

namespace pagora::scanning::notices {

Notice text_copied();
// A capture's failure: its own reason is not shown, but for a page that did
// not fit in memory.
Notice scan_failed(std::string_view why);
// How a batch ended, when that needs saying: an empty feeder, a stop at a
// sheet and why, blank pages left out. Nothing for a batch that simply ended
// or that the user cancelled.
std::optional<Notice> batch_ended(const os_actions::printing::BatchResult& result, std::uint32_t skipped);
// `number` counts from 1, as the pages are shown.
Notice page_removed(std::size_t number);
Notice rotate_failed(std::string_view error);
Notice crop_failed(std::string_view error);
Notice recognition_failed(std::string_view error);

// A save's notice: its success texts are fixed when it starts; its failure
// says what went wrong in words the user can act on.
struct SaveTexts {
  std::string success_title;
  std::string success_body;
  std::string failure_title;
};
SaveTexts save_page(std::string_view file_name);
SaveTexts save_document(std::string_view file_name);
Notice save_outcome(const SaveTexts& texts, const std::expected<void, posix_file::SaveError>& done);
Notice save_picker_failed();
// A document's save reading a page's text again: `page` from 0, of `pages`.
std::string recognizing_page(std::size_t page, std::size_t pages);
// A document's save: as save_outcome, and a success names the pages (from 0)
// whose text could not be read, which are in the file without text.
Notice document_saved(const SaveTexts& texts, const std::expected<void, posix_file::SaveError>& done,
                      std::span<const std::size_t> without_text);

}  // namespace pagora::scanning::notices
