// The printer and document operations and their workers.
#include "printing/printers.h"

#include "printing/notices.h"

namespace pagora::print {

namespace {

void start(const PrinterWork& work, std::string_view worker,
           std::move_only_function<os_actions::printing::Done()> operation, OperationTexts texts) {
  // A thread that cannot be started drops the request without a message.
  service::start_operation(work.workers, worker, std::move(operation), std::move(texts), work.sender);
}

}  // namespace

void add_printer(const PrinterWork& work, const os_actions::printing::FoundPrinter& printer) {
  // The location is the user's hint, not the service's.
  start(
      work, service::kAddPrinterWorker,
      [printing = work.printing, uri = printer.uri, name = printer.name] {
        return printing->add_driverless(uri, name);
      },
      notices::add_printer(printer.name));
}

void set_default_printer(const PrinterWork& work, const std::string& queue_name) {
  start(
      work, service::kDefaultPrinterWorker,
      [printing = work.printing, queue = queue_name] { return printing->set_default(queue); },
      notices::set_default(queue_name));
}

void set_printer_enabled(const PrinterWork& work, const std::string& queue_name, bool enabled) {
  start(
      work, service::kTogglePrinterWorker,
      [printing = work.printing, queue = queue_name, enabled] { return printing->set_enabled(queue, enabled); },
      notices::set_enabled(enabled));
}

void cancel_job(const PrinterWork& work, const std::string& job_id) {
  start(
      work, service::kCancelJobWorker, [printing = work.printing, id = job_id] { return printing->cancel_job(id); },
      notices::cancel_job());
}

void retry_job(const PrinterWork& work, const std::string& job_id) {
  start(
      work, service::kRetryJobWorker, [printing = work.printing, id = job_id] { return printing->retry_job(id); },
      notices::retry_job());
}

}  // namespace pagora::print
