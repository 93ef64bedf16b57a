// Notice texts of the scanned document, each in one place.
#include "scanning/notices.h"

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

}  // namespace pagora::scanning::notices
