// The scan screen: the capture settings, or the review of one page with its
// crop editor, text and tools. A pure builder of the state it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "model/notice.h"
#include "model/scan_page.h"
#include "model/snapshot.h"
#include "screens/frame.h"
#include "vimo_ui/local_state.h"

namespace pagora::scanning {

using screens::MessageSender;
using vimo_ui::WidgetPtr;

struct ScanScreenInput {
  const ServiceSnapshot& snapshot;
  std::optional<std::string> selected_scanner;
  vimo_ui::LocalState<std::uint32_t> resolution;
  vimo_ui::LocalState<std::uint32_t> colour;
  vimo_ui::LocalState<std::uint32_t> source;
  vimo_ui::LocalState<std::uint32_t> language;
  vimo_ui::LocalState<vimo_ui::CropSelection> crop;
  // Present: review mode, showing this page. Absent: capture mode.
  const std::optional<ScanPage>& current_page;
  std::size_t selected_index = 0;
  std::size_t page_count = 0;
  bool scanning = false;
  const std::optional<Notice>& notice;
};

WidgetPtr scan_screen(const ScanScreenInput& input, const MessageSender& sender);

// How many characters of the recognised text the page card shows.
inline constexpr std::size_t kTextPreviewCharacters = 320;

}  // namespace pagora::scanning
