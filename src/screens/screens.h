// The builders of every screen the dispatcher shows. Each is a pure function
// of plain values and the message sender, returning a fresh tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/notice.h"
#include "model/scan_page.h"
#include "model/snapshot.h"
#include "screens/frame.h"
#include "screens/loading.h"
#include "vimo_ui/local_state.h"

namespace pagora::screens {

using FoundPrinters = os_actions::printing::Result<std::vector<os_actions::printing::FoundPrinter>>;

// Adding a printer by its address: the field's text as typed, and where the
// asking stands. Owned by the root; the field writes the cell.
struct AddressSearch {
  struct Idle {};
  struct Looking {
    std::string shown;  // the address as the texts name it
  };
  // It answered and prints without a driver; it is being added.
  struct Found {
    os_actions::printing::ProbedPrinter printer;
  };
  // The reason, said plainly; what answered, when something did.
  struct Failed {
    std::string text;
    std::optional<os_actions::printing::ProbedPrinter> printer;
  };
  vimo_ui::LocalState<std::string> text = vimo_ui::local_state(std::string());
  std::variant<Idle, Looking, Found, Failed> state;
  // Counts the askings: an answer to any but the latest is dropped.
  std::uint64_t run = 0;
};

WidgetPtr dashboard_screen(const ServiceSnapshot& snapshot, const std::optional<Notice>& notice,
                           const MessageSender& sender);
WidgetPtr queue_screen(const ServiceSnapshot& snapshot, const std::optional<std::string>& cancel_confirmation,
                       const std::optional<Notice>& notice, const MessageSender& sender);
WidgetPtr printer_screen(const PrinterQueue& queue, const MessageSender& sender);
WidgetPtr history_screen(const ServiceSnapshot& snapshot, const MessageSender& sender);
// No result yet means still searching. The address card comes first.
WidgetPtr discovery_screen(const std::optional<FoundPrinters>& result, const AddressSearch& address,
                           const MessageSender& sender);
WidgetPtr diagnostics_screen(const ServiceSnapshot& snapshot, const MessageSender& sender);
// "Quit Pagora?" with Save, Discard and Cancel, while scanned pages are not saved.
WidgetPtr quit_screen(std::size_t unsaved_pages, const MessageSender& sender);

}  // namespace pagora::screens
