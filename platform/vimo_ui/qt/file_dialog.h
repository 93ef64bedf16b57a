// Qt's own file dialog for a picker request, where no desktop portal answers.
#pragma once

#include <functional>

#include <QFileDialog>

#include "vimo_ui/picker.h"

namespace vimo_ui::qt {

// Opens the dialog window-modal over `parent` (may be null) with open(), so
// the event loop keeps running while it shows. `done` is called at most once,
// when the user closes it: picked or cancelled. The dialog deletes itself
// when closed; one deleted before that never calls `done`.
QFileDialog* open_file_dialog(const PickRequest& request, QWidget* parent, std::function<void(PickAnswer)> done);

// The window a dialog belongs over: the active one, else the first visible
// top-level window, never a dialog; null when none shows.
QWidget* program_window();

}  // namespace vimo_ui::qt
