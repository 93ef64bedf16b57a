// The live program's collaborators: the machine's print and scan service,
// real threads, the desktop's file picker and clipboard, document previews.
#pragma once

#include "surface/collaborators.h"

namespace pagora::app {

// Call on the user-interface thread once the toolkit's application exists:
// the picker and the clipboard belong to that thread.
surface::Collaborators system_collaborators();

}  // namespace pagora::app
