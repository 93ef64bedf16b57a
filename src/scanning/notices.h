// The words of the notices the scanned document's operations set.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "posix_file/save_error.h"

#include "model/notice.h"

namespace pagora::scanning::notices {

Notice text_copied();
Notice scan_failed();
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

}  // namespace pagora::scanning::notices
