// Every user intent and every worker result, as one value type. Kinds are
// listed in their fixed order; nothing outside the program sees the numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/scan_page.h"
#include "os_actions/printing.h"

namespace pagora {

namespace msg {

struct Refresh {};
struct ShowDashboard {};
struct ShowQueue {};
struct ShowHistory {};
struct ShowDiagnostics {};
struct FindPrinters {};
struct DiscoveryFinished {
  os_actions::printing::Result<std::vector<os_actions::printing::FoundPrinter>> result;
};
struct AddPrinter {
  os_actions::printing::FoundPrinter printer;
};
// Ask the printer at an address what it is, and add it. Without an address,
// the one the search screen's field holds.
struct AddPrinterAddress {
  std::optional<std::string> address;
};
struct ShowDevice {
  std::string queue_name;
};
struct SetDefaultPrinter {
  std::string queue_name;
};
struct SetPrinterEnabled {
  std::string queue_name;
  bool enabled = false;
};
struct RequestCancelJob {
  std::string job_id;
};
struct CancelJob {
  std::string job_id;
};
struct RetryJob {
  std::string job_id;
};
struct OperationFinished {
  std::string title;
  std::string body;
  bool success = false;
};
struct ChooseDocument {};
struct ChoosePrintPrinter {
  std::string queue_name;
};
struct PrintDocument {};
struct ClosePrintDocument {};
struct ShowScan {};
struct SelectScanner {
  std::string scanner_id;
};
struct StartScan {};
struct ScanFinished {
  std::expected<ScanPage, std::string> result;
  // Which capture this answers: the result of a capture the user cancelled,
  // or of any but the running one, belongs to no document.
  std::uint64_t run = 0;
};
struct SaveScannedPage {};
struct SaveScannedDocument {};
struct CopyRecognizedText {};
struct ScanAnotherPage {};
struct PreviousPage {};
struct NextPage {};
struct MovePageEarlier {};
struct MovePageLater {};
struct RemovePage {};
struct RotatePage {};
struct ApplyCrop {};
struct RecognizeText {};
struct Recognized {
  std::optional<std::string> text;         // absent when no words were found
  words::SharedPageWords words = nullptr;  // with the text
  std::string status;
};
struct RecognitionFinished {
  SharedBytes image;  // the page's encoded buffer, compared by identity
  std::expected<Recognized, std::string> result;
};

}  // namespace msg

using Message =
    std::variant<msg::Refresh, msg::ShowDashboard, msg::ShowQueue, msg::ShowHistory, msg::ShowDiagnostics,
                 msg::FindPrinters, msg::DiscoveryFinished, msg::AddPrinter, msg::ShowDevice, msg::SetDefaultPrinter,
                 msg::SetPrinterEnabled, msg::RequestCancelJob, msg::CancelJob, msg::RetryJob, msg::OperationFinished,
                 msg::ChooseDocument, msg::ChoosePrintPrinter, msg::PrintDocument, msg::ClosePrintDocument,
                 msg::ShowScan, msg::SelectScanner, msg::StartScan, msg::ScanFinished, msg::SaveScannedPage,
                 msg::SaveScannedDocument, msg::CopyRecognizedText, msg::ScanAnotherPage, msg::PreviousPage,
                 msg::NextPage, msg::MovePageEarlier, msg::MovePageLater, msg::RemovePage, msg::RotatePage,
                 msg::ApplyCrop, msg::RecognizeText, msg::RecognitionFinished, msg::AddPrinterAddress>;

static_assert(std::variant_size_v<Message> == 37);

}  // namespace pagora
