// The printer and document operations and their workers.
#include "printing/printers.h"

#include <algorithm>

#include "os_actions/printer_address.h"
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

void add_printer_at(const PrinterWork& work, screens::AddressSearch& search, const std::string& text) {
  namespace p = os_actions::printing;
  const auto read = p::read_printer_address(text);
  ++search.run;
  if (!read.address) {
    search.state = screens::AddressSearch::Failed{notices::address_fault(read.fault), std::nullopt};
    return;
  }
  const std::string shown = p::shown_address(*read.address);
  search.state = screens::AddressSearch::Looking{shown};
  const bool started = work.workers.start(
      std::string(service::kAddressWorker),
      [printing = work.printing, sender = work.sender, run = search.run, shown, uris = p::device_uris(*read.address)] {
        // The first URI that answers as a printer wins; when none does, the
        // most telling failure is said: a certificate or a device that is
        // not a printer rather than silence.
        constexpr auto rank = [](p::ProbeFault f) {
          switch (f) {
            case p::ProbeFault::NoAnswer: return 0;
            case p::ProbeFault::NotAPrinter: return 1;
            case p::ProbeFault::Untrusted: return 2;
          }
          return 0;
        };
        std::optional<p::ProbeFailure> told;
        for (const auto& uri : uris) {
          auto answer = printing->probe_printer(uri);
          if (answer) {
            sender.send(ev::AddressProbed{run, shown, std::move(answer)});
            return;
          }
          if (!told || rank(answer.error().fault) > rank(told->fault)) told = std::move(answer.error());
        }
        sender.send(ev::AddressProbed{
            run, shown, std::unexpected(told.value_or(p::ProbeFailure{p::ProbeFault::NoAnswer, "nothing to ask"}))});
      });
  if (!started) search.state = screens::AddressSearch::Failed{notices::address_not_asked(), std::nullopt};
}

bool address_probed(const PrinterWork& work, screens::AddressSearch& search, ev::AddressProbed probed) {
  if (probed.run != search.run || !std::holds_alternative<screens::AddressSearch::Looking>(search.state)) return false;
  if (!probed.result) {
    search.state =
        screens::AddressSearch::Failed{notices::probe_fault(probed.result.error().fault, probed.shown), std::nullopt};
    return true;
  }
  auto printer = std::move(*probed.result);
  if (!printer.driverless) {
    search.state = screens::AddressSearch::Failed{notices::needs_driver(), std::move(printer)};
    return true;
  }
  // Added as a discovered printer is: the everywhere model, named from what
  // it calls itself, made a free and valid queue name by the service.
  start(
      work, service::kAddPrinterWorker,
      [printing = work.printing, uri = printer.uri, name = printer.make_and_model] {
        return printing->add_driverless(uri, name);
      },
      notices::add_printer(printer.make_and_model));
  search.state = screens::AddressSearch::Found{std::move(printer)};
  return true;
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
