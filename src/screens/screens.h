// The builders of every screen the dispatcher shows. Each is a pure function
// of plain values and the message sender, returning a fresh tree.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/notice.h"
#include "model/scan_page.h"
#include "model/snapshot.h"
#include "screens/frame.h"
#include "screens/loading.h"

namespace pagora::screens {

using FoundPrinters = os_actions::printing::Result<std::vector<os_actions::printing::FoundPrinter>>;

WidgetPtr dashboard_screen(const ServiceSnapshot& snapshot, const std::optional<Notice>& notice,
                           const MessageSender& sender);
WidgetPtr queue_screen(const ServiceSnapshot& snapshot, const std::optional<std::string>& cancel_confirmation,
                       const std::optional<Notice>& notice, const MessageSender& sender);
WidgetPtr printer_screen(const PrinterQueue& queue, const MessageSender& sender);
WidgetPtr history_screen(const ServiceSnapshot& snapshot, const MessageSender& sender);
// No result yet means still searching.
WidgetPtr discovery_screen(const std::optional<FoundPrinters>& result, const MessageSender& sender);
WidgetPtr diagnostics_screen(const ServiceSnapshot& snapshot, const MessageSender& sender);
// "Quit Pagora?" with Save, Discard and Cancel, while scanned pages are not saved.
WidgetPtr quit_screen(std::size_t unsaved_pages, const MessageSender& sender);

}  // namespace pagora::screens
