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

OperationTexts save_page(std::string_view file_name) {
  return {"Scanned page saved", fmt::format("Saved {}.", file_name), "Could not save scanned page",
          "Choose another location and try again."};
}

OperationTexts save_document(std::string_view file_name) {
  return {"Scanned document saved", fmt::format("Saved {}.", file_name), "Could not save scanned document",
          "Choose another location and try again."};
}

Notice save_picker_failed() { return {"Could not open the file picker", "Try saving the scanned page again.", false}; }

}  // namespace pagora::scanning::notices
