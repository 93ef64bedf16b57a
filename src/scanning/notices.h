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

}  // namespace pagora::scanning::notices
