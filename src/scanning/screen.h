// The scan screen: the capture settings, or the review of one page with its
// crop editor, text and tools. A pure builder of the state it is given.
#pragma once

#include <cstddef>
#include <optional>

#include "model/notice.h"
#include "model/snapshot.h"
#include "scanning/session.h"
#include "screens/frame.h"

namespace pagora::scanning {

using screens::MessageSender;
using vimo_ui::WidgetPtr;

struct ScanScreenInput {
  const ServiceSnapshot& snapshot;
  const ScanSession& session;
  const std::optional<Notice>& notice;
};

WidgetPtr scan_screen(const ScanScreenInput& input, const MessageSender& sender);

// How many characters of the recognised text the page card shows.
inline constexpr std::size_t kTextPreviewCharacters = 320;

}  // namespace pagora::scanning
