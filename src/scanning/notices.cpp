// Notice texts of the scanned document, each in one place.
#include "scanning/notices.h"

#include <fmt/format.h>

#include <string>

namespace pagora::scanning::notices {

Notice text_copied() { return {"Text copied", "Paste the recognized text into any app.", true}; }

// The worker's own reason is never shown.
Notice scan_failed() {
  return {"Could not scan this page",
          "Check that the scanner is connected and the paper is positioned, then try again.", false};
}

Notice rotate_failed(std::string_view error) { return {"Could not rotate this page", std::string(error), false}; }

Notice crop_failed(std::string_view error) { return {"Could not crop this page", std::string(error), false}; }

Notice recognition_failed(std::string_view error) { return {"Text was not updated", std::string(error), false}; }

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
  if (done) return {texts.success_title, texts.success_body, true};
  return {texts.failure_title, std::string(failure_body(done.error().reason)), false};
}

Notice save_picker_failed() { return {"Could not open the file picker", "Try saving the scanned page again.", false}; }

}  // namespace pagora::scanning::notices
