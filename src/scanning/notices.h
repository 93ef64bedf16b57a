// The words of the notices the scanned document's operations set.
#pragma once

#include <string_view>

#include "model/notice.h"

namespace pagora::scanning::notices {

Notice text_copied();
Notice scan_failed();
Notice rotate_failed(std::string_view error);
Notice crop_failed(std::string_view error);
Notice recognition_failed(std::string_view error);

// The four texts of a save, fixed when it starts, and a picker that failed.
OperationTexts save_page(std::string_view file_name);
OperationTexts save_document(std::string_view file_name);
Notice save_picker_failed();

}  // namespace pagora::scanning::notices
