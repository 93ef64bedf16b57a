// The builders of every screen the dispatcher shows. Each is a pure function
// of plain values and the message sender, returning a fresh tree.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/notice.h"
#include "model/scan_page.h"
#include "model/snapshot.h"
#include "screens/frame.h"
#include "screens/loading.h"
#include "thumbnail/thumbnail.h"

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

// The print screen's inputs.
using PreviewImage = thumbnail::PreviewImage;
struct PreviewLoading {};
struct PreviewUnavailable {};
using Preview = std::variant<PreviewLoading, PreviewImage, PreviewUnavailable>;

struct PrintScreenInput {
  const ServiceSnapshot& snapshot;
  std::string document_path;
  const Preview& preview;
  std::optional<std::string> print_target;
  vimo_ui::LocalState<double> copies;
  vimo_ui::LocalState<bool> two_sided;
};
WidgetPtr print_screen(const PrintScreenInput& input, const MessageSender& sender);

}  // namespace pagora::screens
