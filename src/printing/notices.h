// The words of the printer operations' and the print flow's notices: the
// four texts of each operation, fixed when the work starts, and the
// document picker's failure.
#pragma once

#include <string_view>

#include "model/notice.h"

namespace pagora::print::notices {

OperationTexts add_printer(std::string_view found_name);
OperationTexts set_default(std::string_view queue_name);
OperationTexts set_enabled(bool enabled);
OperationTexts cancel_job();
OperationTexts retry_job();
OperationTexts print_document(std::string_view document_name, std::string_view queue_name);

Notice document_picker_failed();

}  // namespace pagora::print::notices
