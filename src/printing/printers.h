// The operations on printers and their documents: add a found printer, make
// one preferred, pause or resume it, cancel or retry a document. Each starts
// its worker with the notice texts fixed now; the outcome comes back as
// OperationFinished.
#pragma once

#include <memory>
#include <string>

#include "model/event.h"
#include "os_actions/printing.h"
#include "screens/screens.h"
#include "service/workers.h"

namespace pagora::print {

struct PrinterWork {
  service::WorkerStarter& workers;
  const std::shared_ptr<os_actions::printing::PrintingService>& printing;
  const EventSender& sender;
};

void add_printer(const PrinterWork& work, const os_actions::printing::FoundPrinter& printer);
// Reads `text` as an address (a text that is not one fails at once, before
// any network access), then asks the device at it on a worker, each of its
// URIs in turn; the answer comes back as AddressProbed.
void add_printer_at(const PrinterWork& work, screens::AddressSearch& search, const std::string& text);
// The asking's answer: a printer that prints without a driver is added
// under the name it gives itself, as discovery's are; anything else says
// why it was not. An answer to an earlier asking is dropped; false then.
bool address_probed(const PrinterWork& work, screens::AddressSearch& search, ev::AddressProbed probed);
void set_default_printer(const PrinterWork& work, const std::string& queue_name);
void set_printer_enabled(const PrinterWork& work, const std::string& queue_name, bool enabled);
void cancel_job(const PrinterWork& work, const std::string& job_id);
void retry_job(const PrinterWork& work, const std::string& job_id);

}  // namespace pagora::print
