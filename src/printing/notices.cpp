// Notice texts, each in one place.
#include "printing/notices.h"

#include <fmt/format.h>

#include "model/display_name.h"

namespace pagora::print::notices {

// The four texts run as success title, success body, failure title and failure body. The found
// name goes through printer_display_name, so "Office_Laser" is written "Office Laser".
OperationTexts add_printer(std::string_view found_name) {
  const auto name = printer_display_name(found_name);
  return {"Printer added", fmt::format("{} is ready for your apps.", name), "Could not add printer",
          fmt::format("Check that {} is awake and connected, then try again.", name)};
}

// The queue name becomes a display name once and is used in both bodies.
OperationTexts set_default(std::string_view queue_name) {
  const auto name = printer_display_name(queue_name);
  return {"Preferred printer changed",
          fmt::format("New documents will use {} unless you choose another printer.", name),
          "Could not change the preferred printer", fmt::format("{} is still available; try again in a moment.", name)};
}

// enabled true gives the resume texts and false gives the pause texts. The two failure bodies use
// the same words.
OperationTexts set_enabled(bool enabled) {
  if (enabled) {
    return {"Printer resumed", "Waiting documents can print now.", "Could not resume printer",
            "Nothing changed. Check the printer connection and try again."};
  }
  return {"Printer paused", "Documents will wait until you resume it.", "Could not pause printer",
          "Nothing changed. Check the printer connection and try again."};
}

// These texts name no job, so they are the same for every job.
OperationTexts cancel_job() {
  return {"Document canceled", "It was removed from the printer.", "Could not cancel document",
          "The document may still print. Check the queue and try again."};
}

OperationTexts retry_job() {
  return {"Document sent again", "It is back in the print queue.", "Could not try again",
          "Check the printer, then try again."};
}

// The document name is inserted as given, and only the queue name is turned into a display name.
// The failure texts mention the document only.
OperationTexts print_document(std::string_view document_name, std::string_view queue_name) {
  return {"Document sent to printer",
          fmt::format("{} was sent to {}.", document_name, printer_display_name(queue_name)),
          "Could not print document", fmt::format("{} was not sent. Check the printer and try again.", document_name)};
}

Notice document_picker_failed() {
  return {"Could not open the file picker", "Try again, or print from the document's app.", false};
}

std::string document_changed() { return "The document changed since it was previewed."; }

std::string address_fault(os_actions::printing::AddressFault fault) {
  using os_actions::printing::AddressFault;
  // Malformed breaks out to the closing text, as would any value outside the listed cases, so
  // every fault gets words.
  switch (fault) {
    case AddressFault::Empty: return "Type the printer's address first.";
    case AddressFault::TooLong: return "This is too long to be a printer's address.";
    case AddressFault::OtherScheme: return "Only ipp:// and ipps:// addresses can be added here.";
    case AddressFault::Malformed: break;
  }
  return "This is not a printer address. Type a name such as printer.local, an address such as 192.168.1.20, or "
         "an ipp:// address.";
}

std::string probe_fault(os_actions::printing::ProbeFault fault, std::string_view shown) {
  using os_actions::printing::ProbeFault;
  // NoAnswer and any unlisted value reach the closing "No printer answered" text. `shown` is
  // inserted unchanged in every case.
  switch (fault) {
    case ProbeFault::NoAnswer: break;
    case ProbeFault::NotAPrinter: return fmt::format("{} answered, but not as a printer.", shown);
    case ProbeFault::Untrusted:
      return fmt::format(
          "{} answered with a certificate this computer does not trust, so it was not added. Check the address.",
          shown);
  }
  return fmt::format("No printer answered at {}. Check the address and that the printer is on.", shown);
}

std::string needs_driver() { return "This printer needs a driver, which Pagora cannot install."; }

std::string address_not_asked() { return "The printer could not be asked right now. Try again."; }

}  // namespace pagora::print::notices
