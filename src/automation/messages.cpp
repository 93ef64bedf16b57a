// Operations to messages. "cancel" sends CancelJob itself: automation skips
// the confirmation the queue screen asks for.
#include "automation/messages.h"

namespace pagora::automation {

// Operations that take an item move it into their message; all other operations ignore it.
Message operation_message(Operation operation, std::string item) {
  switch (operation) {
    case Operation::Refresh: return msg::Refresh{};
    case Operation::Discover: return msg::FindPrinters{};
    case Operation::Default: return msg::SetDefaultPrinter{std::move(item)};
    // Pause and Resume differ only in the flag: both send SetPrinterEnabled for the named queue,
    // false to pause and true to resume.
    case Operation::Pause: return msg::SetPrinterEnabled{std::move(item), false};
    case Operation::Resume: return msg::SetPrinterEnabled{std::move(item), true};
    case Operation::Cancel: return msg::CancelJob{std::move(item)};
    case Operation::Retry: return msg::RetryJob{std::move(item)};
    case Operation::Dashboard: return msg::ShowDashboard{};
    case Operation::Queue: return msg::ShowQueue{};
    case Operation::History: return msg::ShowHistory{};
    case Operation::Diagnostics: return msg::ShowDiagnostics{};
    // Print sends ChooseDocument, which opens the choice of a document rather than printing
    // anything at once.
    case Operation::Print: return msg::ChooseDocument{};
    case Operation::Scan: return msg::ShowScan{};
    case Operation::Device: return msg::ShowDevice{std::move(item)};
    case Operation::ScanDevice: return msg::SelectScanner{std::move(item)};
    case Operation::AddAddress: return msg::AddPrinterAddress{std::move(item)};
  }
  return msg::Refresh{};  // not reached: every operation has its arm
}

}  // namespace pagora::automation
