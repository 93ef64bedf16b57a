// Notice texts of the scanned document, each in one place.
#include "scanning/notices.h"

#include "scanning/workers.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace pagora::scanning::notices {

Notice text_copied() { return {"Text copied", "Paste the recognized text into any app.", true}; }

// Only kNotEnoughMemory gets its own body; any other reason, including the "no thread" that a
// failed worker start passes in, gets the generic check-the-scanner text.
Notice scan_failed(std::string_view why) {
  if (why == kNotEnoughMemory) return {"Could not scan this page", "Not enough memory to hold this page.", false};
  return {"Could not scan this page",
          "Check that the scanner is connected and the paper is positioned, then try again.", false};
}

std::optional<Notice> batch_ended(const os_actions::printing::BatchResult& result, std::uint32_t skipped) {
  using os_actions::printing::BatchEnd;
  // Pages handed over count every sheet scanned, the blank ones left out too.
  const std::uint32_t sheet = result.pages + 1;  // the sheet that stopped it
  // Clamped so that a skipped count larger than the pages gives 0 kept instead of wrapping the
  // unsigned value.
  const std::uint32_t kept = result.pages - std::min(skipped, result.pages);
  // Every stop notice is a failure, names the sheet, and says the earlier pages remain.
  const auto stopped = [&](std::string_view why, std::string_view then) {
    return Notice{fmt::format("Scanning stopped at page {}: {}", sheet, why),
                  fmt::format("The pages before it are kept. {}", then), false};
  };
  switch (result.end) {
    case BatchEnd::FeederEmpty:
      // An empty feeder is only worth a notice when nothing came through; after some pages it is
      // the normal end, and it falls through to the blank-page count below.
      if (result.pages == 0) {
        return Notice{"The feeder is empty", "Put the pages in the document feeder and try again.", false};
      }
      break;
    case BatchEnd::Jammed: return stopped("the paper is jammed.", "Clear the jam, then scan the rest.");
    case BatchEnd::CoverOpen: return stopped("a cover is open.", "Close the cover, then scan the rest.");
    case BatchEnd::Failed:
      // The detail is matched against the same memory reason that scan_failed tests.
      if (result.detail == kNotEnoughMemory)
        return stopped("not enough memory to hold it.", "Save the document, then scan the rest.");
      return stopped("the scanner stopped.", "Check the scanner, then scan the rest.");
    // A cancelled batch and one that simply finished are reported alike, only by their blank
    // pages.
    case BatchEnd::Cancelled:
    case BatchEnd::Done: break;
  }
  // For example, 5 pages handed over with 2 skipped gives "Scanned 3 pages" and "2 blank pages
  // were left out.", as a success.
  if (skipped > 0) {
    return Notice{fmt::format("Scanned {} {}", kept, kept == 1 ? "page" : "pages"),
                  fmt::format("{} blank {} left out.", skipped, skipped == 1 ? "page was" : "pages were"), true};
  }
  return std::nullopt;
}

// The number is shown as given, with no adjustment.
Notice page_removed(std::size_t number) {
  return {fmt::format("Page {} removed", number), "Undo brings it back where it was.", true};
}

// The caller's error text becomes the body unchanged.
Notice rotate_failed(std::string_view error) { return {"Could not rotate this page", std::string(error), false}; }

Notice crop_failed(std::string_view error) { return {"Could not crop this page", std::string(error), false}; }

Notice recognition_failed(std::string_view error) { return {"Text was not updated", std::string(error), false}; }

// Only the success body names the file; the failure body is chosen later from the save's reason.
SaveTexts save_page(std::string_view file_name) {
  return {"Scanned page saved", fmt::format("Saved {}.", file_name), "Could not save scanned page"};
}

SaveTexts save_document(std::string_view file_name) {
  return {"Scanned document saved", fmt::format("Saved {}.", file_name), "Could not save scanned document"};
}

namespace {

// What went wrong, and what to do about it. The old file, if there was one,
// is untouched in every case.
std::string_view failure_body(posix_file::SaveReason reason) {
  using posix_file::SaveReason;
  // Each known reason gets advice the user can act on; Other falls through to the generic text
  // below.
  switch (reason) {
    case SaveReason::DiskFull: return "The disk is full. Free some space or choose another location.";
    case SaveReason::NoPermission: return "Pagora may not save there. Choose another location.";
    case SaveReason::FolderMissing: return "That folder is no longer there. Choose another location.";
    case SaveReason::IsFolder: return "That name belongs to a folder. Choose another name.";
    case SaveReason::NotRegularFile: return "That name is not an ordinary file. Choose another name.";
    case SaveReason::Other: break;
  }
  return "Choose another location and try again.";
}

}  // namespace

Notice save_outcome(const SaveTexts& texts, const std::expected<void, posix_file::SaveError>& done) {
  // The failure title was fixed when the save started; only its body depends on the error.
  if (done) return {texts.success_title, texts.success_body, true};
  return {texts.failure_title, std::string(failure_body(done.error().reason)), false};
}

Notice save_picker_failed() { return {"Could not open the file picker", "Try saving the scanned page again.", false}; }

std::string recognizing_page(std::size_t page, std::size_t pages) {
  // The page arrives counted from 0, so page 0 of 3 reads "Recognizing page 1 of 3…".
  return fmt::format("Recognizing page {} of {}…", page + 1, pages);
}

Notice document_saved(const SaveTexts& texts, const std::expected<void, posix_file::SaveError>& done,
                      std::span<const std::size_t> without_text) {
  Notice notice = save_outcome(texts, done);
  // A failed save, or a success where every page has text, keeps the plain save notice.
  if (!notice.success || without_text.empty()) return notice;
  // "page 3 has", "pages 3 and 5 have", "pages 2, 3 and 5 have".
  std::string numbers = std::to_string(without_text.back() + 1);
  if (without_text.size() > 1) {
    std::string earlier;
    for (std::size_t i = 0; i + 1 < without_text.size(); ++i) {
      if (i > 0) earlier += ", ";
      earlier += std::to_string(without_text[i] + 1);
    }
    numbers = earlier + " and " + numbers;
  }
  // The body replaces the success body, but the title and success flag stay as save_outcome set
  // them.
  notice.body = without_text.size() == 1 ? fmt::format("Saved; page {} has no searchable text.", numbers)
                                         : fmt::format("Saved; pages {} have no searchable text.", numbers);
  return notice;
}

}  // namespace pagora::scanning::notices
