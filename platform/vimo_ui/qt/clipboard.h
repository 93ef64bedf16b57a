// The desktop clipboard through Qt.
#pragma once

#include <memory>

#include "vimo_ui/clipboard.h"

namespace vimo_ui::qt {

// Make it on the user-interface thread, after the application object. A copy
// asked for from another thread is carried out on that thread.
std::shared_ptr<Clipboard> make_clipboard();

}  // namespace vimo_ui::qt
