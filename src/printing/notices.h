// The words of the printer operations' and the print flow's notices: the
// four texts of each operation, fixed when the work starts, and the
// document picker's failure.
#pragma once

#include <string>
#include <string_view>

#include "model/notice.h"
#include "os_actions/printer_address.h"
#include "os_actions/printing.h"

namespace pagora::print::notices {

OperationTexts add_printer(std::string_view found_name);
OperationTexts set_default(std::string_view queue_name);
OperationTexts set_enabled(bool enabled);
OperationTexts cancel_job();
OperationTexts retry_job();
OperationTexts print_document(std::string_view document_name, std::string_view queue_name);

Notice document_picker_failed();
std::string document_changed();

// Why a printer was not added by its address; `shown` names the address.
std::string address_fault(os_actions::printing::AddressFault fault);
std::string probe_fault(os_actions::printing::ProbeFault fault, std::string_view shown);
std::string needs_driver();
std::string address_not_asked();

}  // namespace pagora::print::notices
