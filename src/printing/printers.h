// The operations on printers and their documents: add a found printer, make
// one preferred, pause or resume it, cancel or retry a document. Each starts
// its worker with the notice texts fixed now; the outcome comes back as
// OperationFinished.
#pragma once

#include <memory>
#include <string>

#include "model/event.h"
#include "os_actions/printing.h"
#include "service/workers.h"

namespace pagora::print {

struct PrinterWork {
  service::WorkerStarter& workers;
  const std::shared_ptr<os_actions::printing::PrintingService>& printing;
  const EventSender& sender;
};

void add_printer(const PrinterWork& work, const os_actions::printing::FoundPrinter& printer);
void set_default_printer(const PrinterWork& work, const std::string& queue_name);
void set_printer_enabled(const PrinterWork& work, const std::string& queue_name, bool enabled);
void cancel_job(const PrinterWork& work, const std::string& job_id);
void retry_job(const PrinterWork& work, const std::string& job_id);

}  // namespace pagora::print
