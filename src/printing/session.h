// Printing one document: the file chosen, the printer it goes to, its
// preview, the copies and two-sided choices, and the picker and preview
// under way. Plain data owned by the root; resetting the flow is `print = {}`.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "model/event.h"
#include "model/notice.h"
#include "model/snapshot.h"
#include "os_actions/printing.h"
#include "service/context.h"
#include "service/workers.h"
#include "thumbnail/thumbnail.h"
#include "vimo_ui/local_state.h"
#include "vimo_ui/picker.h"

namespace pagora::print {

using PreviewImage = thumbnail::PreviewImage;
struct PreviewLoading {};
struct PreviewUnavailable {};
using Preview = std::variant<PreviewLoading, PreviewImage, PreviewUnavailable>;

struct PrintSession {
  std::optional<std::string> document_path;
  std::optional<std::string> target;  // queue name of the printer chosen
  Preview preview = PreviewUnavailable{};
  // The cells the copies field and the two-sided toggle write.
  vimo_ui::LocalState<double> copies = vimo_ui::local_state(1.0);
  vimo_ui::LocalState<bool> two_sided = vimo_ui::local_state(false);
  std::optional<vimo_ui::OneshotReceiver<vimo_ui::PickAnswer>> pending_pick;
  std::optional<vimo_ui::OneshotReceiver<thumbnail::Result>> pending_preview;
};

// What printing reaches outside its session, beyond what every area does:
// the previews and the file picker.
struct Context : service::Context {
  const std::shared_ptr<thumbnail::Thumbnailer>& thumbnailer;
  vimo_ui::Portal& portal;
};

}  // namespace pagora::print
